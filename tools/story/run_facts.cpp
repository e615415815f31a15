/*
 * Keeps what a run has seen, updated in place as the story learns it. The constructor seeds each
 * gate and RTU from the plant, and gates or RTUs first named later are made on first mention
 * through operator[]. handed and commError work together on outages: a communication error opens
 * one when none is open, and the next value of a compiled gate of that RTU closes it.
 */
#include "story/run_facts.h"

#include <bit>
#include <cctype>
#include <cmath>

#include "outside/vpi.h"

namespace dedado::tools {

namespace {

// An RTU keeps this many of its first outages (and its last one beyond them).
constexpr std::size_t FIRST_OUTAGES_KEPT = 20;

// Compares RTU names without regard to case; the cast through unsigned char keeps toupper defined
// for bytes above 127.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Two NaNs count as the same value, so a gate that keeps handing over NaN is not told as changed
// each time; == alone would make every NaN differ.
bool sameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace

const char* sourceName(ValueSource source) {
  switch (source) {
    case ValueSource::Reply:
      return "reply";
    case ValueSource::Alarm:
      return "alarm";
    case ValueSource::Rbe:
      return "RBE report";
    case ValueSource::Other:
      break;
  }
  return "other";
}

bool GateFacts::compiled() const {
  return compileResult == VPI_DONE;
}

RunFacts::RunFacts(const standin::plant::Plant& plant, std::uint32_t scanMilliseconds)
    : plant_(plant), scanMilliseconds_(scanMilliseconds) {
  for (const auto& definition : plant.gates) {
    GateFacts& gate = gates_[definition.id];
    gate.id = definition.id;
    gate.name = definition.name;
    gate.address = definition.address;
    gate.type = definition.type;
  }
  for (const auto& rtu : plant.rtus) rtus_[rtu.address].name = rtu.name;
}

RtuFacts& RunFacts::rtuFacts(std::uint16_t address) {
  return rtus_[address];
}

const GateFacts* RunFacts::gate(std::int32_t id) const {
  const auto it = gates_.find(id);
  return it == gates_.end() ? nullptr : &it->second;
}

// Gate 4 named COMP_SPEED_SP gives "4 COMP_SPEED_SP"; an unknown gate, or one with an empty name,
// gives just "4".
std::string RunFacts::gateLabel(std::int32_t id) const {
  const GateFacts* facts = gate(id);
  return std::to_string(id) + (facts != nullptr && !facts->name.empty() ? " " + facts->name : "");
}

std::string RunFacts::rtuName(std::uint16_t address) const {
  const auto it = rtus_.find(address);
  return it == rtus_.end() ? std::string{} : it->second.name;
}

// Searches the plant's RTU list rather than rtus_, so only RTUs the plant defines are found; the
// first match wins.
std::optional<std::uint16_t> RunFacts::rtuAddress(const std::string& name) const {
  for (const auto& rtu : plant_.rtus) {
    if (upper(rtu.name) == upper(name)) return rtu.address;
  }
  return std::nullopt;
}

double RunFacts::rawValue(std::int32_t gateId, std::uint32_t raw) const {
  const GateFacts* facts = gate(gateId);
  // A logical gate's state is the top 16 bits, so raw 0x00010000 reads as 1. Any other type, or an
  // unknown gate, takes the 32 bits as a float.
  if (facts != nullptr && facts->type == GATE_LOGICAL) return static_cast<double>(raw >> 16);
  return static_cast<double>(std::bit_cast<float>(raw));
}

std::uint64_t RunFacts::valuesBy(ValueSource source) const {
  const auto it = valuesBySource_.find(source);
  return it == valuesBySource_.end() ? 0 : it->second;
}

void RunFacts::compiled(std::int32_t gate, std::int32_t result, std::uint16_t rtuAddress,
                        std::int32_t kind, std::vector<std::string> reasons) {
  GateFacts& facts = gates_[gate];
  facts.id = gate;
  facts.compileResult = result;
  facts.rtuAddress = rtuAddress;
  facts.kind = kind;
  if (!facts.compiled()) refused_.push_back({gate, facts.address, std::move(reasons)});
}

void RunFacts::read(std::int32_t gate, std::int32_t result, double value,
                    const std::optional<std::string>& flags,
                    const std::optional<std::optional<std::uint16_t>>& msd) {
  GateFacts& facts = gates_[gate];
  if (result >= 0 && result < 3) {
    ++facts.reads[static_cast<std::size_t>(result)];
    ++readsByResult_[static_cast<std::size_t>(result)];
  }
  facts.lastRead = result;
  // Only a done read updates the cell, so lastCell keeps the last good value through pending or
  // failed reads.
  if (result == VPI_DONE) facts.lastCell = value;
  if (msd) facts.msd = *msd;
  if (flags) facts.lastFlags = flags;
}

void RunFacts::scanned(std::uint64_t duration) {
  ++scans_.whole;
  scans_.slowest = std::max(scans_.slowest, duration);
  if (duration > scanMilliseconds_) ++scans_.longerThanPeriod;
}

RunFacts::Handed RunFacts::handed(const HandedValue& value) {
  ++valuesHanded_;
  ++valuesBySource_[value.source];
  if (value.source == ValueSource::Alarm) ++(value.time != 0 ? alarmsTimed_ : alarmsUntimed_);
  GateFacts& facts = gates_[value.gate];
  ++facts.values;
  Handed handed;
  handed.first = !facts.lastValue;
  handed.changed = handed.first || !sameValue(facts.lastValue->cooked, value.cooked);
  facts.lastValue = value;
  if (value.source == ValueSource::Alarm) facts.lastAlarm = value;

  // A value of one of its gates: the RTU answers again.
  if (facts.compiled()) {
    const auto rtu = rtus_.find(facts.rtuAddress);
    // Only an open outage ends; its end is this value's time, and a copy goes back to the caller.
    if (rtu != rtus_.end() && rtu->second.failing()) {
      rtu->second.outages.back().until = value.at;
      handed.outageEnded = rtu->second.outages.back();
    }
  }
  return handed;
}

const Outage& RunFacts::commError(std::uint16_t address, std::uint64_t at) {
  RtuFacts& rtu = rtuFacts(address);
  ++rtu.commErrors;
  // An error during an open outage only adds to it; a new outage starts only when none is open.
  if (!rtu.failing()) {
    ++rtu.outageCount;
    // Beyond the first ones only the latest is kept, in the last place.
    if (rtu.outages.size() > FIRST_OUTAGES_KEPT) rtu.outages.pop_back();
    rtu.outages.push_back({at, {}, 0});
  }
  ++rtu.outages.back().errors;
  // The reference points into the vector, so a later push may leave it dangling.
  return rtu.outages.back();
}

void RunFacts::alarmMessage(std::uint16_t rtu, bool rer) {
  ++rtuFacts(rtu).alarmMessages;
  if (rer) ++rers_;
}

void RunFacts::rbeReport(std::uint16_t address, std::uint64_t at) {
  RtuFacts& rtu = rtuFacts(address);
  ++rtu.rbeReports;
  rtu.lastRbeReport = at;
}

void RunFacts::rbeInit(std::uint16_t address, std::uint16_t rate, bool full) {
  RtuFacts& rtu = rtuFacts(address);
  ++(full ? rtu.rbeInitsFull : rtu.rbeInitsRefresh);
  rtu.rbeRate = rate;
}

void RunFacts::elementRefused(std::uint16_t rtu, std::uint8_t code) {
  ++codes_[code];
  ++rtuFacts(rtu).elementErrors;
}

}  // namespace dedado::tools
