# The shells korro completes in, one row each, read by the embedding of the
# scripts (EmbedScripts.cmake) and by the install rules (Install.cmake):
#   shell | script in src/cli/scripts | install directory | installed name
# The install directory is relative to the prefix (Windows puts the PowerShell
# script beside korro.exe and leaves the others out). Included in script mode
# too, where CMAKE_INSTALL_DATADIR is not needed.
set(KORRO_SHELLS
    "bash|bash.bash|${CMAKE_INSTALL_DATADIR}/bash-completion/completions|korro"
    "zsh|zsh.zsh|${CMAKE_INSTALL_DATADIR}/zsh/site-functions|_korro"
    "fish|fish.fish|${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d|korro.fish"
    "powershell|powershell.ps1|${CMAKE_INSTALL_DATADIR}/korro|korro.ps1")

# korro_shell_fields(ROW): sets shell, script, install_dir and installed_name.
macro(korro_shell_fields row)
  string(REPLACE "|" ";" korro_shell_row "${row}")
  list(GET korro_shell_row 0 shell)
  list(GET korro_shell_row 1 script)
  list(GET korro_shell_row 2 install_dir)
  list(GET korro_shell_row 3 installed_name)
endmacro()
