// The few system calls a measuring program needs, without libc: a program
// built on this has no loader, no stdio and no heap, so its resident pages are
// a handful. Include it once, from a program built with -nostdlib -static, and
// define `int run(int argc, char** argv, char** envp)`: its result is the exit
// status.
#ifndef KORRO_BENCH_NOLIBC_H
#define KORRO_BENCH_NOLIBC_H

#include <sys/syscall.h>

#if defined(__x86_64__)
static inline long sys(long n, long a, long b, long c, long d) {
  register long r10 __asm__("r10") = d;
  long ret;
  __asm__ volatile("syscall"
                   : "=a"(ret)
                   : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10)
                   : "rcx", "r11", "memory");
  return ret;
}
// The kernel leaves argc, argv and envp on the stack; the call needs it 16-byte aligned.
__asm__(
    ".globl _start\n_start:\n  xor %ebp, %ebp\n  mov %rsp, %rdi\n  and $-16, %rsp\n"
    "  call start_c\n  hlt\n");
#elif defined(__aarch64__)
static inline long sys(long n, long a, long b, long c, long d) {
  register long x8 __asm__("x8") = n;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
  return x0;
}
__asm__(".globl _start\n_start:\n  mov x29, #0\n  mov x30, #0\n  mov x0, sp\n  bl start_c\n");
#else
#error "no system call glue for this architecture"
#endif

int run(int argc, char** argv, char** envp);

__attribute__((noreturn, used)) void start_c(long* sp) {
  int argc = (int)sp[0];
  char** argv = (char**)(sp + 1);
  sys(SYS_exit_group, run(argc, argv, argv + argc + 1), 0, 0, 0);
  __builtin_unreachable();
}

#endif
