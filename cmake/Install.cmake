# Install rules and packages: the program, its completion scripts where each
# shell looks for them by itself, and the manual page. CPack makes a .deb on
# Linux and a .zip for the Windows cross build.
#
# Included by the top CMakeLists.txt after the korro target is defined. The
# build also runs this file in script mode (cmake -P) to capture a program's
# standard output in a file.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: PROGRAM, ARGS (blank-separated) and OUTPUT come from the command line.
  separate_arguments(args UNIX_COMMAND "${ARGS}")
  execute_process(COMMAND "${PROGRAM}" ${args} OUTPUT_FILE "${OUTPUT}.tmp" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}.tmp")
    message(FATAL_ERROR "${PROGRAM} ${ARGS} failed: ${status}")
  endif()
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(KORRO_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated/install")
set(KORRO_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}/../packaging")
cmake_path(NORMAL_PATH KORRO_PACKAGING_DIR)

# Make creates no output directory for a custom command; Ninja does.
file(MAKE_DIRECTORY "${KORRO_GENERATED_DIR}")

# A cross-compiled korro cannot run on the build machine, so its scripts and
# manual page come from programs built for the build machine, with the same
# service host (the output is the same).
if(CMAKE_CROSSCOMPILING)
  set(KORRO_HOST_KORRO "" CACHE FILEPATH
      "A korro built for the build machine; writes the completion scripts of a cross build")
  set(KORRO_HOST_GENMAN "" CACHE FILEPATH
      "A korro_genman built for the build machine; writes the manual page of a cross build \
(default: the one beside KORRO_HOST_KORRO)")
  set(korro_script_writer "${KORRO_HOST_KORRO}")
  set(korro_script_writer_target "${KORRO_HOST_KORRO}")
  set(korro_man_writer "${KORRO_HOST_GENMAN}")
  if(NOT korro_man_writer AND KORRO_HOST_KORRO)
    get_filename_component(host_dir "${KORRO_HOST_KORRO}" DIRECTORY)
    if(EXISTS "${host_dir}/korro_genman")
      set(korro_man_writer "${host_dir}/korro_genman")
    endif()
  endif()
  set(korro_man_writer_target "${korro_man_writer}")
else()
  set(korro_script_writer "$<TARGET_FILE:korro>")
  set(korro_script_writer_target korro)
  set(korro_man_writer "$<TARGET_FILE:korro_genman>")
  set(korro_man_writer_target korro_genman)
endif()

# Runs PROGRAM with ARGS at build time; its standard output becomes OUTPUT.
function(korro_capture_output output program depends args)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${program}" "-DARGS=${args}" "-DOUTPUT=${output}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS ${depends} "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Writing ${output}"
    VERBATIM)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/Shells.cmake")
set(korro_install_outputs "")

if(korro_script_writer)
  foreach(row ${KORRO_SHELLS})
    korro_shell_fields("${row}")
    if(WIN32 AND NOT shell STREQUAL "powershell")
      continue()
    endif()
    if(WIN32)
      set(install_dir ".")
    endif()
    set(output "${KORRO_GENERATED_DIR}/${shell}/${installed_name}")
    file(MAKE_DIRECTORY "${KORRO_GENERATED_DIR}/${shell}")
    korro_capture_output("${output}" "${korro_script_writer}" "${korro_script_writer_target}"
                         "completion ${shell}")
    list(APPEND korro_install_outputs "${output}")
    install(FILES "${output}" DESTINATION "${install_dir}")
  endforeach()
else()
  message(STATUS "KORRO_HOST_KORRO is not set: the completion script is left out of the install")
endif()

# The manual page comes from a tool that links the command tree; it has to run
# on the build machine, and Windows has no use for the page.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(korro_genman tools/genman.cpp)
  target_link_libraries(korro_genman PRIVATE korro_cmd korro_warnings)
  target_compile_definitions(korro_genman PRIVATE KORRO_VERSION="${PROJECT_VERSION}")
endif()
if(NOT WIN32 AND korro_man_writer)
  set(output "${KORRO_GENERATED_DIR}/korro.1")
  korro_capture_output("${output}" "${korro_man_writer}" "${korro_man_writer_target}" "")
  list(APPEND korro_install_outputs "${output}")
  install(FILES "${output}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
elseif(NOT WIN32)
  message(STATUS "KORRO_HOST_GENMAN is not set: the manual page is left out of the install")
endif()

add_custom_target(korro_install_files ALL DEPENDS ${korro_install_outputs})

if(WIN32)
  install(TARGETS korro RUNTIME DESTINATION .)
  install(FILES "${KORRO_PACKAGING_DIR}/windows/README.txt" "${PROJECT_SOURCE_DIR}/LICENSE"
          DESTINATION .)
else()
  install(TARGETS korro RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# --- packages ------------------------------------------------------------------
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
