# Cross toolchain for 32-bit Windows (i686-w64-mingw32): the system's own target.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KVO_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
