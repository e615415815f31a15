/*
 * Implements the msd dump, diff and check commands over the driver's saved gate table. loadTable
 * reads one byte past the table size, and decodeMsdBytes decodes the bytes into a freshly reset
 * VpiState, so records that a short file does not cover keep their start-up values. dump prints
 * the records that hold something as text, CSV or JSON, and diff compares two tables field by
 * field. check gathers Findings by kind, from the table alone and, with a plant file, from
 * checkAgainstPlant and checkSignalsOfGates, which compare records with the plant's RTUs and
 * signals.
 */
#include "ops/msd_tools.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "host/input_file.h"
#include "ops/driver_files.h"
#include "ops/gate_address.h"
#include "plant/plant_file.h"
#include "receive/reply_message.h"
#include "state/tables.h"
#include "text/exit_codes.h"
#include "text/json_text.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// A finding of one kind is shown this many times, then counted.
constexpr std::size_t SHOWN_PER_KIND = 10;

std::string statusName(std::uint8_t status) {
  switch (status) {
    case GATE_OK:
      return "ok";
    case GATE_PENDING:
      return "pending";
    case GATE_COMM_ERROR:
      return "comm-error";
    case GATE_NOT_COMPILED:
      return "not-compiled";
    default:
      return "other";
  }
}

// "V" for a value held, then the letters of M, A, C and Q that are set; "-" for none.
std::string flagLetters(std::uint8_t flags) {
  std::string letters;
  if ((flags & FLAG_HAS_VALUE) != 0) letters += 'V';
  if ((flags & FLAG_M) != 0) letters += 'M';
  if ((flags & FLAG_A) != 0) letters += 'A';
  if ((flags & FLAG_C) != 0) letters += 'C';
  if ((flags & FLAG_Q) != 0) letters += 'Q';
  return letters.empty() ? "-" : letters;
}

// The value word as the gate holds it: a float where the flags carry the analog type bits, the
// state in the upper 16 bits where they carry the logical type; "-" when the record holds no
// value.
std::string decodedValue(const GateSlot& gate) {
  if ((gate.flags & FLAG_HAS_VALUE) == 0) return "-";
  // The value bit is masked out of both sides, so only the type bits decide. A non-analog value of
  // 0x00010000 reads "state 1", taken from the upper 16 bits.
  if ((gate.flags & DT_MASK & ~FLAG_HAS_VALUE) == (DT_ANALOG & ~FLAG_HAS_VALUE)) {
    float value = 0;
    static_assert(sizeof value == sizeof gate.value);
    // memcpy reinterprets the 32-bit word as a float without converting it; the static_assert
    // ensures the two sizes agree.
    std::memcpy(&value, &gate.value, sizeof value);
    return floatNumber(value);
  }
  return "state " + std::to_string(gate.value >> 16);
}

std::string hex(unsigned value, int digits) {
  char text[16];
  // Pads with zeros to the given number of digits: hex(0x1A, 4) gives "0x001A", and a value wider
  // than that prints in full.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// What the file is, as a sentence: "393216 bytes, the whole table" or how it falls short or over.
std::string sizeText(const MsdTable& table) {
  // The decoder's summary tells a longer file from a short one; a short file is described by its
  // whole records and the bytes of the record that was cut.
  std::string text = std::to_string(table.fileSize) + " bytes";
  if (table.fileSize == MSD_FILE_SIZE) return text + ", the whole table of 32768 records";
  if (table.summary.longer) {
    return text + ", longer than the " + std::to_string(MSD_FILE_SIZE) +
           " of the table: the driver ignores the bytes past its 32768 records";
  }
  text += ", not the " + std::to_string(MSD_FILE_SIZE) +
          " of a whole table: " + std::to_string(table.summary.wholeRecords) + " whole records";
  if (table.summary.cutRecordBytes != 0) {
    text += " and " + std::to_string(table.summary.cutRecordBytes) +
            " bytes of the next (they replace only the bytes they cover)";
  }
  return text + "; the driver keeps the rest of its table as start-up set it";
}

std::optional<MsdTable> loadTable(const std::string& path, std::ostream& errors,
                                  const char* command) {
  std::string error;
  // One byte past the table tells a longer file, as the driver's load does.
  const auto start = readFileStart(path, MSD_FILE_SIZE + 1, error);
  if (!start) {
    errors << "dedado msd " << command << ": " << error << "\n";
    return std::nullopt;
  }
  return decodeMsdBytes(start->bytes, start->size);
}

std::string recordText(const GateSlot& gate) {
  return "RTU " + std::to_string(gate.rtuAddress) + ", MSD " + hex(gate.msd, 4) + ", db version " +
         std::to_string(gate.dbVersion) + ", status " + std::to_string(gate.status) + " (" +
         statusName(gate.status) + "), flags " + hex(gate.flags, 2) + " " +
         flagLetters(gate.flags) + ", value " + hex(gate.value, 8);
}

// Findings of `msd check`, by kind, each kind shown up to SHOWN_PER_KIND times.
class Findings {
 public:
  // Texts are kept per kind, and std::map orders kinds by their text, so print lists the kinds
  // alphabetically rather than in the order they were found.
  void add(const std::string& kind, std::string text) { byKind_[kind].push_back(std::move(text)); }
  [[nodiscard]] std::size_t count() const {
    std::size_t total = 0;
    for (const auto& [kind, texts] : byKind_) total += texts.size();
    return total;
  }
  void print(std::ostream& out) const {
    for (const auto& [kind, texts] : byKind_) {
      out << kind << " (" << texts.size() << "):\n";
      // Each kind shows at most SHOWN_PER_KIND texts and only counts the rest, while count() still
      // includes all of them.
      for (std::size_t i = 0; i < texts.size() && i < SHOWN_PER_KIND; ++i) {
        out << "  " << texts[i] << "\n";
      }
      if (texts.size() > SHOWN_PER_KIND) {
        out << "  ... and " << texts.size() - SHOWN_PER_KIND << " more like these\n";
      }
    }
  }

 private:
  std::map<std::string, std::vector<std::string>> byKind_;
};

// Lists at most eight ids before a count: three ids give "1, 2 and 3", nine give eight ids then "
// and 1 more", and ten give eight ids then ", 2 more".
std::string gateList(const std::vector<std::uint32_t>& gates) {
  std::string text;
  for (std::size_t i = 0; i < gates.size(); ++i) {
    if (i > 0) text += i + 1 == gates.size() ? " and " : ", ";
    if (i == 8) {
      text += std::to_string(gates.size() - 8) + " more";
      break;
    }
    text += std::to_string(gates[i]);
  }
  return text;
}

// Gives the first signal of the RTU with that MSD, or nullptr when it has none.
const standin::sim::Signal* signalByMsd(const standin::sim::RtuConfig& rtu, std::uint16_t msd) {
  for (const auto& signal : rtu.signals) {
    if (signal.msd == msd) return &signal;
  }
  return nullptr;
}

// What a stale record does, and what mends it: the MSD poll of the RTU the gate's address names
// (a write to its "!!" gate, the poll gate named when the plant has one), or a run from no file.
std::string remedy(const standin::plant::Plant& plant, const std::string& rtuName) {
  // Looks for a poll gate, one whose address uses the "!!" form for this RTU and names no signal;
  // the first such gate in the plant's order is named. When there is none, the message shows the
  // form such an address would take.
  for (const auto& gate : plant.gates) {
    const auto named = namedByAddress(gate.address);
    if (named && !named->signal && named->rtu == upperCase(rtuName)) {
      return "mend it with an MSD poll of " + rtuName + " (a write to gate " +
             std::to_string(gate.id) + " \"" + gate.address + "\") or `dedado run --fresh`";
    }
  }
  return "mend it with an MSD poll of " + rtuName + " (a write to a gate \"!!" + rtuName +
         "\") or `dedado run --fresh`";
}

// A record whose MSD belongs to another signal than its gate's address names: the driver reads,
// and takes alarms and reports, by the saved MSD until it learns the gate's MSD again, so the gate
// gets the other signal's values. Only the plant knows which signal an MSD is.
void checkSignalsOfGates(const VpiState& state, const standin::plant::Plant& plant,
                         Findings& findings) {
  // Names are keyed upper-cased to match what namedByAddress returns; a repeated name or address
  // keeps the later RTU.
  std::map<std::string, const standin::sim::RtuConfig*> rtusByName;
  std::map<std::uint16_t, const standin::sim::RtuConfig*> rtusByAddress;
  for (const auto& rtu : plant.rtus) {
    rtusByName[upperCase(rtu.name)] = &rtu;
    rtusByAddress[rtu.address] = &rtu;
  }
  for (const auto& gate : plant.gates) {
    // Plant gate ids outside the table, negative or too large, have no record and are passed over.
    if (gate.id < 0 || static_cast<std::uint32_t>(gate.id) >= GATE_TABLE_SIZE) continue;
    const GateSlot& record = state.gates[static_cast<std::uint32_t>(gate.id)];
    // Empty records, free-slot marks and records with no MSD learnt have nothing to compare.
    if (record.rtuAddress == 0 || record.rtuAddress == RTU_FREE || record.msd == 0) continue;
    const auto named = namedByAddress(gate.address);
    if (!named || !named->signal) continue;
    const auto addressed = rtusByName.find(named->rtu);
    if (addressed == rtusByName.end()) continue;  // refused at compile; noted by `plant check`
    const standin::sim::RtuConfig& rtu = *addressed->second;
    const std::string gateName =
        "gate " + std::to_string(gate.id) + " " + gate.name + " (address " + gate.address + ")";
    const auto recordRtu = rtusByAddress.find(record.rtuAddress);
    const std::string recordRtuName =
        std::to_string(record.rtuAddress) +
        (recordRtu != rtusByAddress.end() ? " (" + recordRtu->second->name + ")" : "");
    // A record bound to another RTU address than the one the gate's address names is reported once
    // and checked no further, since its MSD belongs to that other RTU's signals.
    if (record.rtuAddress != rtu.address) {
      const standin::sim::Signal* other =
          recordRtu != rtusByAddress.end() ? signalByMsd(*recordRtu->second, record.msd) : nullptr;
      findings.add("records of another RTU than their gate's address names",
                   gateName + ": the record holds MSD " + hex(record.msd, 4) + " of RTU " +
                       recordRtuName + (other != nullptr ? ", its signal " + other->name : "") +
                       "; the address names " + rtu.name + ":" + *named->signal + " of RTU " +
                       std::to_string(rtu.address) +
                       " (the compile forgets this MSD and learns the gate's by name; `dedado "
                       "run --fresh` starts without the file)");
      continue;
    }
    // An MSD is a signal of the database version it was learnt under; the plant knows the RTU's
    // first version only, and a record of another version is flagged as such.
    if (record.dbVersion != rtu.dbVersion) continue;
    const standin::sim::Signal* signal = signalByMsd(rtu, record.msd);
    // An MSD the plant does not know is left to checkAgainstPlant; a known signal is compared by
    // its upper-cased name, so a difference in case alone does not count.
    if (signal == nullptr || upperCase(signal->name) == *named->signal) continue;
    findings.add("MSDs of another signal than their gate's address names",
                 gateName + ": MSD " + hex(record.msd, 4) + " is " + rtu.name + ":" + signal->name +
                     ", not " + *named->signal + ": the gate gets " + signal->name +
                     "'s values, alarms and reports until its MSD is learnt "
                     "again; " +
                     remedy(plant, rtu.name));
  }
}

void checkAgainstPlant(const VpiState& state, const standin::plant::Plant& plant,
                       Findings& findings) {
  std::map<std::uint16_t, const standin::sim::RtuConfig*> rtus;
  for (const auto& rtu : plant.rtus) rtus[rtu.address] = &rtu;
  std::map<std::uint16_t, std::vector<std::uint32_t>> unknownRtus;
  // Visits every gate id, not only the plant's gates, so records that no plant gate names are
  // still checked against their RTU.
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    const GateSlot& gate = state.gates[id];
    if (gate.rtuAddress == 0 || gate.rtuAddress == RTU_FREE) continue;
    const auto rtu = rtus.find(gate.rtuAddress);
    // Gates of an RTU address the plant lacks are grouped by address and reported once per RTU
    // after the scan.
    if (rtu == rtus.end()) {
      unknownRtus[gate.rtuAddress].push_back(id);
      continue;
    }
    // With no MSD learnt, neither the signal check nor the version check is made for the gate.
    if (gate.msd == 0) continue;
    bool known = false;
    // Keeps scanning after a match; the result only tells whether any of the RTU's signals has
    // this MSD.
    for (const auto& signal : rtu->second->signals) known = known || signal.msd == gate.msd;
    if (!known) {
      findings.add("MSDs that are no signal of their RTU in the plant",
                   "gate " + std::to_string(id) + ": MSD " + hex(gate.msd, 4) + " of RTU " +
                       std::to_string(gate.rtuAddress) + " (" + rtu->second->name +
                       "): the RTU refuses a request by it until the MSD is learnt again");
    }
    if (gate.dbVersion != rtu->second->dbVersion) {
      findings.add("database versions that are not their RTU's in the plant",
                   "gate " + std::to_string(id) + ": version " + std::to_string(gate.dbVersion) +
                       ", RTU " + std::to_string(gate.rtuAddress) + " (" + rtu->second->name +
                       ") has version " + std::to_string(rtu->second->dbVersion));
    }
  }
  for (const auto& [address, gates] : unknownRtus) {
    findings.add("RTUs the plant does not have", "RTU " + std::to_string(address) + " on gate" +
                                                     (gates.size() > 1 ? "s " : " ") +
                                                     gateList(gates));
  }
}

}  // namespace

MsdTable decodeMsdBytes(std::span<const std::uint8_t> bytes, std::uintmax_t fileSize) {
  MsdTable table;
  // resetTables runs before decoding, so records a short file does not reach keep their start-up
  // contents; the decoder writes straight into state->gates.
  table.state = std::make_unique<VpiState>();
  table.fileSize = fileSize;
  resetTables(*table.state);
  MsdFileDecoder decoder(table.state->gates);
  decoder.feed(bytes);
  // finish ends the decode and returns the summary: the whole records, the bytes of a cut record,
  // and whether the file ran longer.
  table.summary = decoder.finish();
  return table;
}

bool holdsSomething(const GateSlot& gate) {
  // status is not consulted, so a record with only a status set counts as holding nothing; dump
  // leaves it out and check does not count it as held.
  return gate.rtuAddress != 0 || gate.msd != 0 || gate.dbVersion != 0 || gate.value != 0 ||
         gate.flags != 0;
}

// Prints only the records that hold something, in the chosen format; the result is EXIT_USAGE when
// the table cannot be read or the output fails.
int msdDump(const std::string& path, MsdFormat format, std::ostream& out, std::ostream& errors) {
  const auto table = loadTable(path, errors, "dump");
  if (!table) return EXIT_USAGE;
  std::vector<std::uint32_t> held;
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    if (holdsSomething(table->state->gates[id])) held.push_back(id);
  }
  switch (format) {
    case MsdFormat::Text: {
      out << path << ": " << sizeText(*table) << "; " << held.size()
          << (held.size() == 1 ? " record holds" : " records hold") << " something\n";
      if (held.empty()) break;
      char line[128];
      // The header and the rows use the same column widths; each row is formatted into the
      // 128-byte buffer, and snprintf truncates anything longer.
      std::snprintf(line, sizeof line, "%6s %6s %7s %5s  %-14s %-11s %-11s %s\n", "gate", "rtu",
                    "msd", "db", "status", "flags", "value", "decoded");
      out << line;
      for (const std::uint32_t id : held) {
        const GateSlot& gate = table->state->gates[id];
        const std::string status = std::to_string(gate.status) + " " + statusName(gate.status);
        const std::string flags = hex(gate.flags, 2) + " " + flagLetters(gate.flags);
        std::snprintf(line, sizeof line, "%6u %6u %7s %5u  %-14s %-11s %-11s %s\n", id,
                      unsigned{gate.rtuAddress}, hex(gate.msd, 4).c_str(), unsigned{gate.dbVersion},
                      status.c_str(), flags.c_str(), hex(gate.value, 8).c_str(),
                      decodedValue(gate).c_str());
        out << line;
      }
      break;
    }
    case MsdFormat::Csv:
      // CSV and JSON give every number in decimal, with status and flags as numbers beside their
      // names and letters, while the text table shows hex.
      out << "gate,rtu,msd,db_version,status,status_name,flags,flag_letters,value\n";
      for (const std::uint32_t id : held) {
        const GateSlot& gate = table->state->gates[id];
        out << id << "," << gate.rtuAddress << "," << gate.msd << "," << gate.dbVersion << ","
            << unsigned{gate.status} << "," << statusName(gate.status) << ","
            << unsigned{gate.flags} << "," << flagLetters(gate.flags) << "," << gate.value << "\n";
      }
      break;
    case MsdFormat::Json: {
      out << "{\"file\":" << jsonString(path) << ",\"size\":" << table->fileSize
          << ",\"whole_records\":" << table->summary.wholeRecords
          << ",\"cut_record_bytes\":" << table->summary.cutRecordBytes
          << ",\"longer\":" << (table->summary.longer ? "true" : "false") << ",\"records\":[";
      bool first = true;
      for (const std::uint32_t id : held) {
        const GateSlot& gate = table->state->gates[id];
        out << (first ? "" : ",") << "\n{\"gate\":" << id << ",\"rtu\":" << gate.rtuAddress
            << ",\"msd\":" << gate.msd << ",\"db_version\":" << gate.dbVersion
            << ",\"status\":" << unsigned{gate.status}
            << ",\"status_name\":" << jsonString(statusName(gate.status))
            << ",\"flags\":" << unsigned{gate.flags}
            << ",\"flag_letters\":" << jsonString(flagLetters(gate.flags))
            << ",\"value\":" << gate.value << "}";
        first = false;
      }
      out << "]}\n";
      break;
    }
  }
  return out ? EXIT_PASSED : EXIT_USAGE;
}

// Both tables are decoded in full and then compared record by record on every field, status
// included.
int msdDiff(const std::string& first, const std::string& second, std::ostream& out,
            std::ostream& errors) {
  const auto a = loadTable(first, errors, "diff");
  if (!a) return EXIT_USAGE;
  const auto b = loadTable(second, errors, "diff");
  if (!b) return EXIT_USAGE;
  out << "A " << first << ": " << sizeText(*a) << "\n"
      << "B " << second << ": " << sizeText(*b) << "\n";
  std::size_t differing = 0;
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    const GateSlot& was = a->state->gates[id];
    const GateSlot& now = b->state->gates[id];
    std::string changes;
    // Appends "name from -> to" only for a field that changed, so an empty changes string means
    // the two records agree.
    auto field = [&changes](const char* name, const std::string& from, const std::string& to) {
      if (from == to) return;
      changes += (changes.empty() ? "" : ", ") + std::string(name) + " " + from + " -> " + to;
    };
    field("RTU", std::to_string(was.rtuAddress), std::to_string(now.rtuAddress));
    field("MSD", hex(was.msd, 4), hex(now.msd, 4));
    field("db version", std::to_string(was.dbVersion), std::to_string(now.dbVersion));
    field("status", std::to_string(was.status), std::to_string(now.status));
    field("flags", hex(was.flags, 2) + " " + flagLetters(was.flags),
          hex(now.flags, 2) + " " + flagLetters(now.flags));
    field("value", hex(was.value, 8), hex(now.value, 8));
    if (changes.empty()) continue;
    ++differing;
    // A record empty in A is shown whole as only in B, and the reverse; otherwise only the changed
    // fields are listed.
    if (!holdsSomething(was)) {
      out << "gate " << id << ": only in B: " << recordText(now) << "\n";
    } else if (!holdsSomething(now)) {
      out << "gate " << id << ": only in A: " << recordText(was) << "\n";
    } else {
      out << "gate " << id << ": " << changes << "\n";
    }
  }
  out << (differing == 0 ? std::string("the same records")
                         : std::to_string(differing) +
                               (differing == 1 ? " record differs" : " records differ"))
      << "\n";
  if (!out) return EXIT_USAGE;
  // Returns EXIT_FAILED when any record differs and EXIT_PASSED when none does; a failed output
  // stream has already returned EXIT_USAGE.
  return differing == 0 ? EXIT_PASSED : EXIT_FAILED;
}

int msdCheck(const std::string& path, const std::optional<std::string>& plantPath,
             std::ostream& out, std::ostream& errors) {
  std::optional<standin::plant::Plant> plant;
  // The plant is read and parsed before the table, so a bad plant file stops the command before
  // any table output.
  if (plantPath) {
    std::string error;
    const auto text = readInputText(*plantPath, error);
    if (!text) {
      errors << "dedado msd check: " << error << "\n";
      return EXIT_USAGE;
    }
    auto loaded = standin::plant::parsePlant(*text, *plantPath);
    if (!loaded.plant) {
      errors << "dedado msd check: " << loaded.error << "\n";
      return EXIT_USAGE;
    }
    plant = std::move(loaded.plant);
  }
  const auto table = loadTable(path, errors, "check");
  if (!table) return EXIT_USAGE;
  const VpiState& state = *table->state;

  Findings findings;
  // A file of any other size is one finding, described by sizeText.
  if (table->fileSize != MSD_FILE_SIZE) findings.add("a file of the wrong size", sizeText(*table));
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::vector<std::uint32_t>> byMsd;
  std::set<std::uint16_t> rtus;
  std::map<std::uint16_t, std::set<std::uint16_t>> versions;
  std::size_t held = 0;
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    const GateSlot& gate = state.gates[id];
    if (!holdsSomething(gate)) continue;
    ++held;
    const std::string name = "gate " + std::to_string(id) + ": ";
    // rtus collects every non-zero RTU address, the free-slot mark 65535 included, and its size is
    // compared with RTU_TABLE_SIZE below.
    if (gate.rtuAddress != 0) rtus.insert(gate.rtuAddress);
    if (gate.rtuAddress == 0 && gate.msd != 0) {
      findings.add("MSDs without an RTU",
                   name + "MSD " + hex(gate.msd, 4) +
                       " bound to no RTU (the gate's compile forgets it and learns the MSD again)");
    }
    if (gate.rtuAddress == RTU_FREE) {
      findings.add("RTU addresses no RTU can have",
                   name + "RTU 65535, the RTU table's mark of a free slot");
    }
    if (gate.msd == 0xFFFF) {
      findings.add("MSDs no report can match",
                   name + "MSD 0xFFFF, what the driver reads from a message cut short");
    }
    if (gate.rtuAddress != 0 && gate.rtuAddress != RTU_FREE) {
      versions[gate.rtuAddress].insert(gate.dbVersion);
    }
    if (gate.rtuAddress != 0 && gate.rtuAddress != RTU_FREE && gate.msd != 0 &&
        gate.msd != 0xFFFF) {
      // Keyed by the (RTU, MSD) pair; ids are pushed in ascending order, so gates.front() is the
      // lowest gate id holding that pair.
      byMsd[{gate.rtuAddress, gate.msd}].push_back(id);
    }
  }
  for (const auto& [key, gates] : byMsd) {
    if (gates.size() < 2) continue;
    findings.add("the same RTU and MSD on several gates",
                 "RTU " + std::to_string(key.first) + ", MSD " + hex(key.second, 4) + " on gates " +
                     gateList(gates) + ": an alarm or RBE report for it reaches gate " +
                     std::to_string(gates.front()) + " only");
  }
  // An RTU has one signal database at a time: its gates' MSDs were learnt from one version.
  for (const auto& [address, seen] : versions) {
    if (seen.size() < 2) continue;
    std::string list;
    for (const auto version : seen) list += (list.empty() ? "" : ", ") + std::to_string(version);
    findings.add("RTUs with records of several database versions",
                 "RTU " + std::to_string(address) + ": versions " + list +
                     " (one is the RTU's database; requests by the others' MSDs are refused until "
                     "they are learnt again)");
  }
  if (rtus.size() > RTU_TABLE_SIZE) {
    findings.add("more RTUs than the driver keeps",
                 "records bound to " + std::to_string(rtus.size()) +
                     " RTUs; the driver's RTU table holds " + std::to_string(RTU_TABLE_SIZE));
  }
  if (plant) {
    // Both plant checks add to the same Findings, so their kinds print in the same alphabetical
    // list as the table's own.
    checkAgainstPlant(state, *plant, findings);
    checkSignalsOfGates(state, *plant, findings);
  }

  out << path << ": " << sizeText(*table) << "; " << held << " records hold something, of "
      << rtus.size() << (rtus.size() == 1 ? " RTU" : " RTUs");
  if (plantPath) out << "; checked against the plant " << *plantPath;
  out << "\n";
  const char* plantNeeded =
      "(whether each record's MSD is the signal its gate's address names, or of another RTU, is "
      "checked only with --plant: only the plant knows its signals)\n";
  // Returns EXIT_PASSED with no findings and EXIT_FAILED with any; a failed output stream turns
  // either into EXIT_USAGE.
  if (findings.count() == 0) {
    out << "nothing looks wrong\n";
    if (!plantPath) out << plantNeeded;
    return out ? EXIT_PASSED : EXIT_USAGE;
  }
  findings.print(out);
  out << findings.count() << (findings.count() == 1 ? " thing looks" : " things look")
      << " wrong\n";
  if (!plantPath) out << plantNeeded;
  return out ? EXIT_FAILED : EXIT_USAGE;
}

}  // namespace dedado::tools
