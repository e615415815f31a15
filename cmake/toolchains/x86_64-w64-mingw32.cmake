# Cross-compiles for 64-bit Windows with mingw-w64 and its POSIX thread model (Debian:
# g++-mingw-w64-x86-64-posix): the same code on a machine that runs only 64-bit Windows programs.
set(DEDADO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
