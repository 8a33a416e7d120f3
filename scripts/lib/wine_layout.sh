# shellcheck shell=bash
# Wine and address-space randomisation. Now and then a wine start fails at
# once, with status 1 and no output ("failed to map the shared user data"): the
# kernel's randomisation put something where wine must map a page at a fixed
# address. That was 3 plain starts in 35,000 here, and about one in 2,000 in
# the test runs. Without randomisation the layout is the same every time, and
# the setting passes to every child: wine's server, wineboot and the programs.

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
