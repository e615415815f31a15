#include "output/gate_rows.h"

#include <cstdio>

#include "text/run_text.h"

namespace dedado::tools {

std::vector<GateRow> gateRows(const std::map<std::int32_t, HostGate>& gates,
                              const RunFacts& facts) {
  std::vector<GateRow> rows;
  rows.reserve(gates.size());
  for (const auto& [id, gate] : gates) {
    GateRow row;
    row.id = id;
    row.name = gate.name;
    row.address = gate.address;
    row.kind = gate.compiled() ? kindName(gate.io.kind) : "refused";
    if (gate.compiled()) {
      row.rtuAddress = static_cast<std::uint16_t>(gate.io.rtuAddress);
      row.rtuName = facts.rtuName(*row.rtuAddress);
    }
    const auto found = facts.gates().find(id);
    if (found != facts.gates().end()) {
      const GateFacts& f = found->second;
      if (f.lastRead) {
        row.read = readResultWord(*f.lastRead);
        // A block gate's cell holds no value of its own.
        if (*f.lastRead == VPI_DONE && gate.io.kind != KIND_BLOCK) row.rtuValue = f.lastCell;
      }
      if (f.lastValue) {
        row.hostValue = f.lastValue->cooked;
        row.rawValue = f.lastValue->raw;
        row.updatedAt = f.lastValue->at;
      }
      row.msd = f.msd;
      row.flags = f.lastFlags;
      row.lastAlarm = f.lastAlarm;
      row.values = f.values;
    }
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
    if (!rtu.outages.empty() && !rtu.outages.back().until) {
      row.failingSince = rtu.outages.back().from;
    }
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
  std::snprintf(text, sizeof text, "0x%04X", unsigned{*msd});
  return text;
}

}  // namespace dedado::tools
