# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
# The programs and tests run on Linux under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PICTORIX_MINGW_PREFIX x86_64-w64-mingw32)
# The "posix" thread model: GoogleTest needs std::mutex, which gcc 12 has
# only there. The programs link statically, so its winpthread library is
# part of the .exe files and no DLL is needed.
find_program(CMAKE_CXX_COMPILER NAMES ${PICTORIX_MINGW_PREFIX}-g++-posix ${PICTORIX_MINGW_PREFIX}-g++
             REQUIRED)
# GoogleTest's project also enables C.
find_program(CMAKE_C_COMPILER NAMES ${PICTORIX_MINGW_PREFIX}-gcc-posix ${PICTORIX_MINGW_PREFIX}-gcc
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PICTORIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PICTORIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the .exe files through wine.
find_program(PICTORIX_WINE NAMES wine wine64)
if(PICTORIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PICTORIX_WINE})
endif()
