# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of a package.
# The .deb and the .rpm get the distributions' layout (plain installs keep
# theirs); the Windows .zip must not go out without its completion script.
# With SOURCE_DATE_EPOCH set, every staged file gets that time and plain
# permissions, so that two builds of one commit give the same bytes.

function(korro_normalise_staged_files dir)
  execute_process(COMMAND chmod -R u+rwX,go+rX,go-w "${dir}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "chmod ${dir} failed")
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find "${dir}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "setting the times in ${dir} failed")
    endif()
  endif()
endfunction()

if(CPACK_GENERATOR STREQUAL "ZIP")
  if(NOT EXISTS "${CPACK_TEMPORARY_DIRECTORY}/korro.ps1")
    message(FATAL_ERROR "korro.ps1 is missing: configure the cross build with KORRO_HOST_KORRO")
  endif()
  korro_normalise_staged_files("${CPACK_TEMPORARY_DIRECTORY}")
  return()
endif()
if(NOT CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  return()
endif()

set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT EXISTS "${usr}/share/man/man1/korro.1")
  message(FATAL_ERROR "korro.1 is missing: configure the cross build with KORRO_HOST_GENMAN")
endif()

# Debian's zsh looks in vendor-completions; site-functions is for local installs.
# Fedora's zsh has no such directory and reads site-functions.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(MAKE_DIRECTORY "${usr}/share/zsh/vendor-completions")
  file(RENAME "${usr}/share/zsh/site-functions/_korro" "${usr}/share/zsh/vendor-completions/_korro")
  file(REMOVE_RECURSE "${usr}/share/zsh/site-functions")
endif()

# -n leaves out the time stamp, so the package is reproducible.
function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${path} failed")
  endif()
endfunction()

gzip_file("${usr}/share/man/man1/korro.1")

set(plain_file OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY "${doc}")
file(COPY "${CPACK_KORRO_PACKAGING_DIR}/debian/copyright" DESTINATION "${doc}"
     FILE_PERMISSIONS ${plain_file})
file(COPY "${CPACK_KORRO_PACKAGING_DIR}/debian/changelog" DESTINATION "${doc}"
     FILE_PERMISSIONS ${plain_file})
gzip_file("${doc}/changelog")

# lintian reads its overrides from the package itself; they are about the
# static program.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_KORRO_STATIC)
  set(overrides "${usr}/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(COPY_FILE "${CPACK_KORRO_PACKAGING_DIR}/debian/korro.lintian-overrides"
       "${overrides}/${CPACK_PACKAGE_NAME}")
  file(CHMOD "${overrides}/${CPACK_PACKAGE_NAME}" FILE_PERMISSIONS ${plain_file})
endif()

korro_normalise_staged_files("${CPACK_TEMPORARY_DIRECTORY}")
