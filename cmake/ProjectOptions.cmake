# Warnings and sanitizers shared by every target of the project.

add_library(dedado_options INTERFACE)
target_compile_options(dedado_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)

# GCC 12 at -O2 and above reports -Wrestrict inside libstdc++'s operator+ of a string literal and
# a std::string (GCC bug 105329, fixed in GCC 13): a false positive in the library, not our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(dedado_options INTERFACE -Wno-restrict)
endif()

if(DEDADO_SANITIZE)
  list(JOIN DEDADO_SANITIZE "," _sanitizers)
  add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${_sanitizers})
  if(NOT DEDADO_SANITIZE STREQUAL "thread")
    add_compile_options(-fno-sanitize-recover=all)
  endif()
endif()

# Fuzzing builds instrument every target for coverage; only the harnesses link libFuzzer's main.
if(DEDADO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
