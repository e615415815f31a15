# Cross-compiles for 32-bit Windows, the host's platform, with mingw-w64 and its POSIX thread
# model (Debian: g++-mingw-w64-i686-posix).
set(DEDADO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
