// A stand-in for ssh that does nothing and succeeds.
int main(void) {
  return 0;
}
