#pragma once
// `dedado plant check`: loads a plant file as `dedado run` does, without running it, and says what
// it holds, with notes on what a run accepts but an integrator should know (gate addresses naming
// RTUs the plant does not have, RTU names too long for alarms and reports by name), or the first
// mistake with its line and column.

#include <ostream>
#include <string>

namespace dedado::tools {

// EXIT_PASSED a plant the run accepts; EXIT_USAGE one it refuses (the mistake named, as `dedado
// run` names it) or a file that cannot be read.
int plantCheck(const std::string& path, std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
