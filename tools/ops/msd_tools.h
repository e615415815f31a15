#pragma once
// The MSD database tools: `dedado msd dump`, `diff` and `check`. Each decodes "QelMSD.dat" with
// the driver's own decoder over a gate table reset as start-up resets it, so that a tool shows
// what the driver loads.

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "database/msd_records.h"
#include "state/vpi_state.h"

namespace dedado::tools {

enum class MsdFormat { Text, Csv, Json };

// A file's bytes as the driver loads them.
struct MsdTable {
  std::unique_ptr<VpiState> state;  // its gate table
  MsdFileSummary summary;
  std::uintmax_t fileSize = 0;
};
MsdTable decodeMsdBytes(std::span<const std::uint8_t> bytes, std::uintmax_t fileSize);

// Whether the record holds anything: an RTU, an MSD, a database version, a value or flags. A
// record's status alone is nothing: the driver replaces it at start-up.
bool holdsSomething(const GateSlot& gate);

// Each returns the process's exit code: dump 0, 2 when the file cannot be read; diff 0 the same
// records, 1 records differ, 2; check 0 nothing looks wrong, 1 something does, 2.
int msdDump(const std::string& path, MsdFormat format, std::ostream& out, std::ostream& errors);
int msdDiff(const std::string& first, const std::string& second, std::ostream& out,
            std::ostream& errors);
int msdCheck(const std::string& path, const std::optional<std::string>& plantPath,
             std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
