#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace dedado::tools {

struct RunOptions {
  std::string modulePath;
  std::string plantPath;
  std::string directory;          // the host's current directory: dedADO.int and QelMSD.dat
  bool virtualTime = false;       // the test clock instead of real time
  std::optional<double> seconds;  // how long to run; default: the scenario and 10 s more
  std::uint32_t scanMilliseconds = 1000;
  bool trace = false;  // the driver's detail lines too
};

// Runs the driver module against the simulated plant as a host would; returns the exit code.
int runPlant(const RunOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
