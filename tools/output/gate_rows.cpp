/*
 * Flattens RunFacts into one row per gate and one per RTU, and formats their cells. gateRows and
 * rtuRows walk the facts' gate and RTU maps in their order and copy what each entry holds. The
 * cell helpers turn a row's optional fields into table text, with "-" for an absent value.
 */
#include "output/gate_rows.h"

#include <cstdio>

#include "outside/vpi.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {
// readCell compares a row's kind against these same constants, so they must stay equal to what
// gateRows writes into kind.
constexpr const char* REFUSED = "refused";
constexpr const char* NOT_COMPILED = "-";
}  // namespace

std::vector<GateRow> gateRows(const RunFacts& facts) {
  std::vector<GateRow> rows;
  rows.reserve(facts.gates().size());
  for (const auto& [id, gate] : facts.gates()) {
    GateRow row;
    row.id = id;
    row.name = gate.name;
    row.address = gate.address;
    // There are three cases: no compile result yet gives "-", a compile that did not succeed gives
    // "refused", and otherwise the kind's name.
    row.kind = !gate.compileResult ? NOT_COMPILED : gate.compiled() ? kindName(gate.kind) : REFUSED;
    // An RTU address of 0 leaves rtuAddress empty, so the row shows no RTU.
    if (gate.compiled() && gate.rtuAddress != 0) {
      row.rtuAddress = gate.rtuAddress;
      row.rtuName = facts.rtuName(gate.rtuAddress);
    }
    if (gate.lastRead) {
      row.read = readResultWord(*gate.lastRead);
      // A block gate's cell holds no value of its own.
      if (*gate.lastRead == VPI_DONE && gate.kind != KIND_BLOCK) row.rtuValue = gate.lastCell;
    }
    if (gate.lastValue) {
      row.hostValue = gate.lastValue->cooked;
      row.rawValue = gate.lastValue->raw;
      row.updatedAt = gate.lastValue->at;
    }
    row.msd = gate.msd;
    row.flags = gate.lastFlags;
    row.lastAlarm = gate.lastAlarm;
    row.values = gate.values;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<RtuRow> rtuRows(const RunFacts& facts) {
  std::vector<RtuRow> rows;
  for (const auto& [address, rtu] : facts.rtus()) {
    RtuRow row;
    row.address = address;
    row.name = rtu.name;
    // The start of the newest outage is read only while the RTU is failing, so failing() must
    // imply at least one outage for back() to be valid.
    if (rtu.failing()) row.failingSince = rtu.outages.back().from;
    row.commErrors = rtu.commErrors;
    row.timeouts = rtu.timeouts;
    row.rbeRate = rtu.rbeRate;
    row.rbeReports = rtu.rbeReports;
    row.lastRbeReport = rtu.lastRbeReport;
    row.alarmMessages = rtu.alarmMessages;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string readCell(const GateRow& row) {
  if (row.read) return *row.read;
  // A refused gate has no read of its own, so its kind supplies the cell.
  if (row.kind == REFUSED) return REFUSED;
  // The host reads every compiled gate but its poll and time-sync gates, which it only writes.
  const bool scanned = row.kind != NOT_COMPILED && row.kind != kindName(KIND_POLL) &&
                       row.kind != kindName(KIND_TIMESYNC);
  // A compiled signal gate with no read yet shows "waiting"; a poll gate, a time-sync gate or an
  // uncompiled one shows "-".
  return scanned ? "waiting" : "-";
}

std::string rtuCell(const GateRow& row) {
  if (!row.rtuAddress) return "-";
  return std::to_string(*row.rtuAddress) + (row.rtuName.empty() ? "" : " " + row.rtuName);
}

std::string flagsCell(const std::optional<std::string>& flags) {
  if (!flags) return "-";
  return flags->empty() ? "none" : *flags;
}

std::string msdCell(const std::optional<std::uint16_t>& msd) {
  if (!msd) return "-";
  char text[8];
  // The eight-byte buffer holds "0x" plus four uppercase hex digits and the terminator.
  std::snprintf(text, sizeof text, "0x%04X", unsigned{*msd});
  return text;
}

}  // namespace dedado::tools
