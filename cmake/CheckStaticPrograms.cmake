# A test of the release build for Linux: the programs in PROGRAMS (a list)
# run on any x86-64 Linux, with whatever C library it has or none at all.
# So each must be linked statically (no program interpreter, no dynamic
# section) and must hold none of the C library's calls that load shared
# libraries at run time: the user and host lookups that go through NSS,
# the character-set conversions of iconv, and setlocale, the only way into
# the message translation that loads conversion modules. The link itself
# fails on glibc's warning for a static dlopen or NSS call
# (--fatal-warnings, CMakeLists.txt); this looks at the result.
#   cmake -DPROGRAMS="a;b" -P CheckStaticPrograms.cmake
find_program(READELF readelf)
find_program(NM nm)
find_program(OBJDUMP objdump)
if(NOT READELF OR NOT NM OR NOT OBJDUMP)
  message(FATAL_ERROR "readelf, nm or objdump is missing (Debian package binutils)")
endif()
set(loading_calls
    getpwnam getpwnam_r getpwuid getpwuid_r getpwent getgrnam getgrnam_r getgrgid getgrgid_r
    getgrouplist initgroups getaddrinfo getnameinfo gethostbyname gethostbyname2 gethostbyaddr
    getservbyname getprotobyname iconv_open)
set(faults "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${READELF} -lW ${program} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program}: readelf failed")
  endif()
  if(headers MATCHES "INTERP|DYNAMIC")
    string(APPEND faults "${program} is not statically linked:\n${headers}\n")
  endif()
  execute_process(COMMAND ${NM} --defined-only ${program} OUTPUT_VARIABLE symbols)
  foreach(call IN LISTS loading_calls)
    if(symbols MATCHES "[ \n][TtWw] ${call}\n")
      string(APPEND faults "${program} holds ${call}, which loads libraries at run time\n")
    endif()
  endforeach()
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${program} OUTPUT_VARIABLE code)
  if(code MATCHES "call +[0-9a-f]+ <setlocale>")
    string(APPEND faults "${program} calls setlocale\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "statically linked, no call that loads a library: ${PROGRAMS}")
