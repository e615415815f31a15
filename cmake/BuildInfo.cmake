# Writes the build's commit into OUTPUT as a function of the dedado command, touching the file only
# when the commit changes (so that a build at the same commit recompiles nothing).
# Run with: cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildInfo.cmake
execute_process(COMMAND git -C "${SOURCE_DIR}" describe --always --dirty
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "no git commit")
endif()
set(content "// Made by cmake/BuildInfo.cmake at build time.\n#include \"cli/build_info.h\"\n\nconst char* dedado::tools::buildCommit() {\n  return \"${commit}\";\n}\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
