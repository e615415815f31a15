# Cross-compiles for 32-bit Windows, the host's platform, with mingw-w64 and its POSIX thread
# model (Debian: g++-mingw-w64-i686-posix).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DEDADO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DEDADO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEDADO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DEDADO_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross environment only; programs run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DEDADO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
