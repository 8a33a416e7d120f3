# Every fuzz target, linked with a plain main instead of libFuzzer, replays its
# corpus in each ctest run: seeds and past findings keep their invariants with
# any compiler, not only in the clang fuzzing session. Included by tests/.
# Not with KORRO_FUZZ: its instrumented libraries need libFuzzer's runtime.
# Windows builds leave it out: the corpus paths are Unix paths, and the targets'
# logic is the same on every system.
if(KORRO_FUZZ OR WIN32)
  return()
endif()
file(GLOB korro_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_fuzz.cpp)
foreach(source ${korro_fuzz_sources})
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" target ${name})
  add_executable(${target}_replay ${source} ${CMAKE_CURRENT_LIST_DIR}/replay.cpp)
  target_link_libraries(${target}_replay PRIVATE korro_cmd korro_warnings)
  add_test(NAME fuzz_replay.${target}
           COMMAND ${target}_replay ${CMAKE_CURRENT_LIST_DIR}/corpus/${target})
  set_tests_properties(fuzz_replay.${target} PROPERTIES TIMEOUT ${KORRO_UNIT_TIMEOUT} LABELS replay)
endforeach()
