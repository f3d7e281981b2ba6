# One CTest entry per GoogleTest suite of a test program, for programs that
# run under an emulator (wine), where each start of a process is slow.
#
#   pictorix_add_gtest_suites(TARGET [TIMEOUT seconds])
#
# The suites are listed when CTest starts, by running the program with
# --gtest_list_tests through CMAKE_CROSSCOMPILING_EMULATOR; the list is kept
# until the program is rebuilt. Each entry runs the program once with
# --gtest_filter=Suite.*, so a failing test shows under its suite's name.
set(PICTORIX_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAddTests.cmake)

function(pictorix_add_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(suites_program [==[$<TARGET_FILE:${target}>]==])
set(suites_emulator [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(suites_list_file [==[${list_file}]==])
set(suites_working_directory [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(suites_timeout ${arg_TIMEOUT})
include([==[${PICTORIX_GTEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
