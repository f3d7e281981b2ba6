# Run by CTest (see GTestSuites.cmake): lists the suites of the test program
# when it is newer than the kept list, then adds one test per suite. The
# kept list names the time limit by its variable, so that a new limit needs
# no new listing.
if(NOT EXISTS "${suites_program}")
  add_test(suites_not_built "${suites_program}")
  return()
endif()

if(NOT EXISTS "${suites_list_file}" OR "${suites_program}" IS_NEWER_THAN "${suites_list_file}")
  execute_process(
    COMMAND ${suites_emulator} "${suites_program}" --gtest_list_tests
    WORKING_DIRECTORY "${suites_working_directory}"
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result
    TIMEOUT 300)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${suites_program} failed (${result}):\n${listing}")
  endif()
  # Suite lines stand at the start of a line and end in "." (a typed suite
  # adds "  # TypeParam = ..."); test lines are indented.
  string(REPLACE "\r" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content
        "add_test([==[${suite}]==] ${suites_emulator} [==[${suites_program}]==] "
        "[==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT \${suites_timeout} "
        "WORKING_DIRECTORY [==[${suites_working_directory}]==])\n")
    endif()
  endforeach()
  file(WRITE "${suites_list_file}" "${content}")
endif()
include("${suites_list_file}")
