#pragma once

#include <ostream>
#include <string>

namespace dedado::tools {

// Prints the driver information as a host sees it; returns the process exit code.
int runInfo(const std::string& modulePath, std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
