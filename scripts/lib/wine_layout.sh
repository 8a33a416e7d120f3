# shellcheck shell=bash
# Wine and address-space randomisation. About one wine start in 3,000 fails at
# once, with status 1 and no output ("failed to map the shared user data"): the
# kernel's randomisation put something where wine must map a page at a fixed
# address. Without randomisation the layout is the same every time, and the
# setting passes to every child: wine's server, wineboot and the programs.

# restart_with_fixed_layout SCRIPT [ARG...]: runs the bash script SCRIPT again
# with the same arguments, without randomisation. Returns, and the script goes
# on as it is, when randomisation is off already or the kernel or a container
# refuses to turn it off.
restart_with_fixed_layout() {
  if (((0x$(</proc/self/personality) & 0x40000) == 0)) 2>/dev/null &&
    setarch "$(uname -m)" -R true 2>/dev/null; then
    exec setarch "$(uname -m)" -R bash "$@"
  fi
}
