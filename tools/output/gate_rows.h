#pragma once
// The run's state as tables, with one set of rules for every output: one row per gate (how it
// compiled, what the host last read and was handed, the MSD the driver asks by, the status bits,
// the last alarm) and one per RTU (failing or answering, communication errors, RBE rate and last
// report). The live view draws them, the text lines print them at the end, and the script formats
// write them, so that every output of a run shows the same facts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "story/run_facts.h"

namespace dedado::tools {

struct GateRow {
  std::int32_t id = 0;
  std::string name;
  std::string address;
  // As compiled; nothing for a refused address, one not compiled yet, or a gate of no RTU (!T).
  std::optional<std::uint16_t> rtuAddress;
  std::string rtuName;
  std::string kind;                        // "signal", "block", "M bit" ...; "refused"; "-" before
                                           // its address is compiled
  std::optional<std::string> read;         // the last read's result: "done", "pending", "failed"
  std::optional<double> rtuValue;          // the cell the last done read answered
  std::optional<double> hostValue;         // the last value handed over, cooked
  std::optional<double> rawValue;          // the same value as the RTU sent it
  std::optional<std::uint16_t> msd;        // the MSD the driver's last read asked by
  std::optional<std::string> flags;        // the M, A, C, Q bits set, when read
  std::optional<std::uint64_t> updatedAt;  // clock time of the last value handed over
  std::optional<HandedValue> lastAlarm;
  std::uint64_t values = 0;
};

struct RtuRow {
  std::uint16_t address = 0;
  std::string name;
  // Failing: its last requests ended in communication errors, and no value came since.
  std::optional<std::uint64_t> failingSince;
  std::uint64_t commErrors = 0;
  std::uint64_t timeouts = 0;
  std::optional<std::uint16_t> rbeRate;  // tenths of a second, as the driver asked for it
  std::uint64_t rbeReports = 0;
  std::optional<std::uint64_t> lastRbeReport;
  std::uint64_t alarmMessages = 0;
};

std::vector<GateRow> gateRows(const RunFacts& facts);
std::vector<RtuRow> rtuRows(const RunFacts& facts);

// The gate's read as a table cell: its last result; before any, "waiting" once its address is
// compiled (never "refused": only a refused address shows that), "-" before, and for the gates the
// host never reads (MSD poll, time sync).
std::string readCell(const GateRow& row);
// "7 COMP", "21": the RTU as a table cell; "-" when none.
std::string rtuCell(const GateRow& row);
// "MQ", "none", "-" (never read).
std::string flagsCell(const std::optional<std::string>& flags);
// "0x0010", "-".
std::string msdCell(const std::optional<std::uint16_t>& msd);

}  // namespace dedado::tools
