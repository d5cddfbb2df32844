# Shared part of the mingw-w64 cross toolchains; the including file sets KVO_MINGW_TRIPLET and
# CMAKE_SYSTEM_PROCESSOR first. Debian ships each compiler in a win32 and a posix threads flavour; the
# win32 one is preferred because it needs no libwinpthread-1.dll next to the library.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

find_program(KVO_MINGW_CC NAMES ${KVO_MINGW_TRIPLET}-gcc-win32 ${KVO_MINGW_TRIPLET}-gcc REQUIRED)
find_program(KVO_MINGW_CXX NAMES ${KVO_MINGW_TRIPLET}-g++-win32 ${KVO_MINGW_TRIPLET}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${KVO_MINGW_CC})
set(CMAKE_CXX_COMPILER ${KVO_MINGW_CXX})
find_program(CMAKE_RC_COMPILER NAMES ${KVO_MINGW_TRIPLET}-windres REQUIRED)
find_program(KVO_WIDL NAMES ${KVO_MINGW_TRIPLET}-widl widl REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
