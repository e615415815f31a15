# What the two mingw-w64 toolchains share; DEDADO_MINGW_TRIPLE names the target.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${DEDADO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DEDADO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DEDADO_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${DEDADO_MINGW_TRIPLE}-dlltool)

# The compiler's runtime (libgcc, libstdc++, winpthread) goes inside every DLL and program, so
# that nothing but the system's own DLLs and the host's libraries is needed beside them. The flags
# belong here: CMake reads the *_INIT values once, and flags given on the command line
# (CMAKE_SHARED_LINKER_FLAGS ...) replace them without a word.
#
# The test build sets DEDADO_WINDOWS_SHARED_RUNTIME: its stand-ins, tools and tests are DLLs and
# programs that pass C++ objects and threads between them, so they share the runtime as DLLs. The
# module links its runtime statically in every build (its own target says so).
set(DEDADO_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEDADO_WINDOWS_SHARED_RUNTIME)
if(NOT DEDADO_WINDOWS_SHARED_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "${DEDADO_STATIC_RUNTIME}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "${DEDADO_STATIC_RUNTIME}")
  set(CMAKE_MODULE_LINKER_FLAGS_INIT "${DEDADO_STATIC_RUNTIME}")
endif()

# Headers and libraries come from the cross environment only; programs run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DEDADO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
