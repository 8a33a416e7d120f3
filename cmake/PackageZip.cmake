# Run by CPack (CPACK_POST_BUILD_SCRIPTS) after the Windows .zip is made. With
# SOURCE_DATE_EPOCH set, the archive is written once more with Info-ZIP: its
# members sorted by name, no owner and no extra time fields (CPack's archive
# keeps the builder's user and group ids), and the staged files' time, which
# PackageLayout.cmake set to SOURCE_DATE_EPOCH.
if(NOT CPACK_GENERATOR STREQUAL "ZIP" OR NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
find_program(KORRO_ZIP zip)
if(NOT KORRO_ZIP)
  message(FATAL_ERROR "a reproducible .zip needs Info-ZIP's zip (Debian package zip)")
endif()

get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${staging}" "${staging}/${top}/*")
list(SORT members)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${package}.tmp")
  # DOS times are local times: UTC makes them the same everywhere.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
                          "${KORRO_ZIP}" -X -D -q -9 "${package}.tmp" -- ${members}
                  WORKING_DIRECTORY "${staging}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zip ${package} failed: ${status}")
  endif()
  file(RENAME "${package}.tmp" "${package}")
endforeach()
