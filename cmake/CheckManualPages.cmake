# A test of the suite: renders every manual page in MAN_DIR (*.1) as man
# does, with all of groff's warnings on, and fails on any warning.
#   cmake -DMAN_DIR=... -P CheckManualPages.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff is missing: the manual pages cannot be checked "
                      "(Debian package groff-base; tools/install-packages.sh installs it)")
endif()
file(GLOB pages ${MAN_DIR}/*.1)
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${MAN_DIR}")
endif()
set(faults "")
foreach(page IN LISTS pages)
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND faults "${page} (groff exit status ${status}):\n${warnings}")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH pages count)
message(STATUS "${count} manual pages render without warnings")
