# What the stand-ins, the tools and the tests need when they are cross-built for Windows, taken
# from this machine's own Debian packages: the header-only CLI11 and toml++ (their directories
# staged alone, so that no other Linux header is ever seen by the cross compiler) and GoogleTest
# built from its sources.

set(_staged ${CMAKE_BINARY_DIR}/cross-headers)
foreach(_dir CLI toml++)
  if(NOT EXISTS /usr/include/${_dir})
    message(FATAL_ERROR "/usr/include/${_dir} is missing: install libcli11-dev and libtomlplusplus-dev")
  endif()
  file(MAKE_DIRECTORY ${_staged})
  file(CREATE_LINK /usr/include/${_dir} ${_staged}/${_dir} SYMBOLIC)
endforeach()

add_library(dedado_cli11 INTERFACE)
target_include_directories(dedado_cli11 SYSTEM INTERFACE ${_staged})
add_library(CLI11::CLI11 ALIAS dedado_cli11)
add_library(dedado_tomlplusplus INTERFACE)
target_include_directories(dedado_tomlplusplus SYSTEM INTERFACE ${_staged})
add_library(tomlplusplus::tomlplusplus ALIAS dedado_tomlplusplus)

if(DEDADO_TESTS)
  set(DEDADO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DEDADO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own build names its targets GTest::gtest, GTest::gtest_main and GTest::gmock, as the
  # installed package does.
endif()

# The C++ runtime as DLLs beside the programs: the stand-ins, the tools and the tests share one
# runtime (one thread library above all, so that a thread has one id in all of them). The module
# alone links its runtime statically, as it is deployed.
foreach(_runtime libstdc++-6.dll libwinpthread-1.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_runtime}
                  OUTPUT_VARIABLE _found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${_found}" AND EXISTS "${_found}")
    file(COPY ${_found} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  endif()
endforeach()
