# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
# The compiler's win32-threads flavour first: the program starts no thread of the C++ library, and
# this flavour links no threads library into the .exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ENDSCREEN_MINGW_PREFIX x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES ${ENDSCREEN_MINGW_PREFIX}-g++-win32 ${ENDSCREEN_MINGW_PREFIX}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${ENDSCREEN_MINGW_PREFIX}-windres)
if(NOT CMAKE_CXX_COMPILER OR NOT CMAKE_RC_COMPILER)
  message(FATAL_ERROR "${ENDSCREEN_MINGW_PREFIX}-g++ or -windres not found (Debian: g++-mingw-w64-x86-64)")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${ENDSCREEN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
