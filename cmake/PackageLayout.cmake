# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of a package.
# The .deb gets Debian's layout (plain installs keep theirs); the Windows .zip
# must not go out without its completion script.
if(CPACK_GENERATOR STREQUAL "ZIP")
  if(NOT EXISTS "${CPACK_TEMPORARY_DIRECTORY}/korro.ps1")
    message(FATAL_ERROR "korro.ps1 is missing: configure the cross build with KORRO_HOST_KORRO")
  endif()
  return()
endif()
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")

# Debian's zsh looks in vendor-completions; site-functions is for local installs.
file(MAKE_DIRECTORY "${usr}/share/zsh/vendor-completions")
file(RENAME "${usr}/share/zsh/site-functions/_korro" "${usr}/share/zsh/vendor-completions/_korro")
file(REMOVE_RECURSE "${usr}/share/zsh/site-functions")

# -n leaves out the time stamp, so the package is reproducible.
function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${path} failed")
  endif()
endfunction()

gzip_file("${usr}/share/man/man1/korro.1")

file(MAKE_DIRECTORY "${doc}")
file(COPY "${CPACK_KORRO_PACKAGING_DIR}/debian/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_KORRO_PACKAGING_DIR}/debian/changelog" DESTINATION "${doc}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_file("${doc}/changelog")
