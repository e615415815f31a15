#pragma once
// `dedado run --virtual` of a plant file in this process, with the built module: its exit code
// and what it wrote to standard output and error.

#include <sstream>
#include <string>

#include "run/run_command.h"

namespace dedado::tools {

struct VirtualRun {
  int code = -1;
  std::string out;
  std::string errors;
};

inline VirtualRun runVirtually(RunOptions options, const std::string& plantPath) {
  options.modulePath = DEDADO_MODULE_PATH;
  options.plantPath = plantPath;
  options.virtualTime = true;
  std::ostringstream out;
  std::ostringstream errors;
  VirtualRun result;
  result.code = runPlant(options, out, errors);
  result.out = out.str();
  result.errors = errors.str();
  return result;
}

}  // namespace dedado::tools
