# Install rules: the program, its completion scripts where each shell looks
# for them by itself, and the manual page. Included by the top CMakeLists.txt
# after the korro target is defined; Packaging.cmake makes packages of them.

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
set(KORRO_CAPTURE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/CaptureOutput.cmake")
function(korro_capture_output output program depends args)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${program}" "-DARGS=${args}" "-DOUTPUT=${output}"
            -P "${KORRO_CAPTURE_SCRIPT}"
    DEPENDS ${depends} "${KORRO_CAPTURE_SCRIPT}"
    COMMENT "Writing ${output}"
    VERBATIM)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/Shells.cmake")
set(korro_install_outputs "")
set(korro_install_destinations "")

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
    list(APPEND korro_install_destinations "${install_dir}")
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
  list(APPEND korro_install_destinations "${CMAKE_INSTALL_MANDIR}/man1")
elseif(NOT WIN32)
  message(STATUS "KORRO_HOST_GENMAN is not set: the manual page is left out of the install")
endif()

add_custom_target(korro_install_files ALL DEPENDS ${korro_install_outputs})

# The first install rule builds what the others install when some of it is
# missing, so that `cmake --install` also works after a build of the korro
# target alone. A built tree is left alone: `sudo cmake --install` then writes
# nothing of root's into it.
string(CONFIGURE [[
  set(korro_needed "@korro_install_outputs@;$<TARGET_FILE:korro>")
  foreach(file IN LISTS korro_needed)
    if(file AND NOT EXISTS "${file}")
      message(STATUS "Building what the install needs (${file} is missing)")
      set(korro_build_args --build "@CMAKE_BINARY_DIR@" --target korro korro_install_files)
      if(CMAKE_INSTALL_CONFIG_NAME)
        list(APPEND korro_build_args --config "${CMAKE_INSTALL_CONFIG_NAME}")
      endif()
      execute_process(COMMAND "@CMAKE_COMMAND@" ${korro_build_args} RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "building korro, its completion scripts and its manual page failed")
      endif()
      break()
    endif()
  endforeach()
]] korro_build_missing @ONLY)
install(CODE "${korro_build_missing}")
foreach(output destination IN ZIP_LISTS korro_install_outputs korro_install_destinations)
  install(FILES "${output}" DESTINATION "${destination}")
endforeach()

# The Windows README.txt takes its PowerShell set-up line from the README's
# completion table (the last code span of its PowerShell row), so that the two
# cannot disagree. Written by every build, so that a README that lost the line
# fails any configure.
file(READ "${PROJECT_SOURCE_DIR}/README.md" korro_readme)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/README.md")
if(NOT korro_readme MATCHES "\n\\| PowerShell \\|[^\n]*`([^`\n]*)` \\|\n")
  message(FATAL_ERROR "README.md: no PowerShell row with a set-up line in its completion table")
endif()
string(REPLACE "\\|" "|" KORRO_POWERSHELL_SETUP "${CMAKE_MATCH_1}")
configure_file("${KORRO_PACKAGING_DIR}/windows/README.txt.in" "${KORRO_GENERATED_DIR}/README.txt"
               @ONLY)

if(WIN32)
  install(TARGETS korro RUNTIME DESTINATION .)
  install(FILES "${KORRO_GENERATED_DIR}/README.txt" "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)
else()
  install(TARGETS korro RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()
