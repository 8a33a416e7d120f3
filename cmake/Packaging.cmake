# Packages of what Install.cmake installs: CPack makes a .deb and an .rpm on
# Linux and a .zip for the Windows cross build. Included by the top
# CMakeLists.txt after Install.cmake.

set(KORRO_PACKAGE_MAINTAINER "Korro maintainers <maintainers@${KORRO_SERVICE_HOST}>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME korro)
set(CPACK_PACKAGE_VENDOR "Korro")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line client for the Korro deployment platform")
set(CPACK_PACKAGE_DESCRIPTION
    "korro turns a short command line (build, rebuild, shell, add-member) into
exactly one ssh invocation against the platform's service account, and finds
the project in the git remotes of the current repository when none is given.
It completes its command lines in bash, zsh, fish and PowerShell.")
set(CPACK_STRIP_FILES TRUE)
# Read by the layout script, which runs inside CPack.
set(CPACK_KORRO_PACKAGING_DIR "${KORRO_PACKAGING_DIR}")
set(CPACK_KORRO_STATIC "${KORRO_STATIC}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageLayout.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageZip.cmake")

# Debian's and RPM's names for the target machine.
set(korro_deb_arch "")
set(korro_rpm_arch "")
if(CMAKE_CROSSCOMPILING)
  set(korro_rpm_arch "${CMAKE_SYSTEM_PROCESSOR}")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(korro_deb_arch arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(korro_deb_arch amd64)
  else()
    set(korro_deb_arch "${CMAKE_SYSTEM_PROCESSOR}")
  endif()
endif()

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  file(STRINGS "${KORRO_PACKAGING_DIR}/debian/changelog" latest LIMIT_COUNT 1)
  if(NOT latest MATCHES "^korro \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog needs an entry for ${PROJECT_VERSION}")
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  if(korro_deb_arch)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${korro_deb_arch}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORRO_PACKAGE_MAINTAINER}")
  # A static korro needs no shared library (and dpkg-shlibdeps cannot read a
  # cross-built one).
  if(KORRO_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS openssh-client)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS git)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

  # The .rpm for Fedora and its relatives: the same files and dependencies.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  if(korro_rpm_arch)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE "${korro_rpm_arch}")
  endif()
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
  set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_RPM_PACKAGE_REQUIRES openssh-clients)
  set(CPACK_RPM_COMPRESSION_TYPE xz)
  # Directories that belong to the system or to the shells' packages.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      /usr/share/man /usr/share/man/man1 /usr/share/bash-completion
      /usr/share/bash-completion/completions /usr/share/zsh /usr/share/zsh/site-functions
      /usr/share/fish /usr/share/fish/vendor_completions.d)
  # CPack has no variable for weak dependencies yet; the preamble takes the tag.
  # rpm's own stripping is off: CPack has stripped the program as for the .deb,
  # and both packages hold the same bytes. The rest makes the package depend on
  # nothing but its files and SOURCE_DATE_EPOCH: no build host or time, no
  # build-id links.
  string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
         "Recommends: git"
         "%define __os_install_post %{nil}"
         "%define _build_id_links none"
         "%define _buildhost reproducible"
         "%define source_date_epoch_from_changelog 0"
         "%define use_source_date_epoch_as_buildtime 1"
         "%define clamp_mtime_to_source_date_epoch 1")
endif()
include(CPack)
