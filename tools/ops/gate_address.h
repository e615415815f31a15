#pragma once
// What a gate's address text names, as the driver compiles it: the RTU name (upper-cased, as the
// driver asks OpenBSI for it) and, for a plain or bit gate, the signal. Block and time-sync gates
// name neither.

#include <optional>
#include <string>

namespace dedado::tools {

struct NamedByAddress {
  std::string rtu;                    // upper-cased
  std::optional<std::string> signal;  // upper-cased; none for a "!!" poll gate
};

std::optional<NamedByAddress> namedByAddress(const std::string& address);

std::string upperCase(std::string text);

}  // namespace dedado::tools
