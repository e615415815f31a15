#pragma once
// `dedado make-plant`: a plant of any size within the driver's limits, for trying the main job at
// scale (256 RTUs of 128 signals: the driver's 32768 gates). Every RTU reports by exception;
// the scenario writes a gate, changes a value that comes back in an RBE report and raises an
// alarm, and the plant states the expectations on them.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace dedado::tools {

struct GeneratedPlant {
  std::uint32_t rtus = 256;
  std::uint32_t signalsPerRtu = 128;
};

// The plant file's text. rtus * signalsPerRtu must not exceed 32768 (the gate ids 0 to 32767);
// rtus at most 999 and signalsPerRtu at most 999 (the names' digits).
std::string generatePlant(const GeneratedPlant& size);

// `dedado make-plant`: writes the plant to `output` (standard output `out` when none); returns the
// exit code: EXIT_PASSED, or EXIT_USAGE with the file named on `errors` when it cannot be written.
int makePlant(const GeneratedPlant& size, const std::optional<std::string>& output,
              std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
