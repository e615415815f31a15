#include "story/run_facts.h"

#include <bit>
#include <cmath>
#include <regex>

#include "openbsi/sim_messages.h"
#include "outside/openbsi.h"
#include "requests/bsi_header.h"

namespace dedado::tools {

namespace {

// The first byte of the driver's RBE messages to an RTU.
constexpr std::uint8_t RBE_INIT_REQUEST = 0x03;
constexpr std::uint8_t RBE_ACK = 0x08;
constexpr std::size_t RBE_INIT_RATE = 2;  // tenths of a second, little-endian
constexpr std::size_t RBE_INIT_MODE = 5;  // 2: report every signal, 1: refresh

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool sameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// A read by MSD: 00 01 C0, the database version (2 bytes), FF, the count, the MSDs.
constexpr std::uint8_t OP_READ_BY_MSD = 0x00;
constexpr std::uint8_t OP_READ_BY_NAME = 0x04;
constexpr std::size_t READ_COUNT = 6;
constexpr std::size_t READ_FIRST_MSD = 7;

}  // namespace

std::optional<ReadRequest> readRequestOf(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  if (data[0] == OP_READ_BY_NAME) return ReadRequest{};
  if (data[0] != OP_READ_BY_MSD || data.size() < READ_FIRST_MSD + 2 || data[READ_COUNT] != 1) {
    return std::nullopt;
  }
  return ReadRequest{
      static_cast<std::uint16_t>(data[READ_FIRST_MSD] | data[READ_FIRST_MSD + 1] << 8)};
}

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

RunFacts::RunFacts(const standin::plant::Plant& plant,
                   const std::map<std::int32_t, HostGate>& gates)
    : plant_(plant), hostGates_(gates) {
  for (const auto& gate : plant.gates) gatesByName_.insert({gate.name, gate.id});
  for (const auto& rtu : plant.rtus) rtuFacts_[rtu.address].name = rtu.name;
}

RtuFacts& RunFacts::rtuFacts(std::uint16_t address) {
  return rtuFacts_[address];
}

void RunFacts::compiled(const HostGate& gate, std::vector<std::string> reasons) {
  gateFacts_[gate.id];
  if (!gate.compiled()) refused_.push_back({gate.id, gate.address, std::move(reasons)});
}

void RunFacts::read(const HostGate& gate, const ReadRecord& record) {
  GateFacts& facts = gateFacts_[gate.id];
  if (record.result >= 0 && record.result < 3)
    ++facts.reads[static_cast<std::size_t>(record.result)];
  facts.lastRead = record.result;
  if (record.result == VPI_DONE) facts.lastCell = record.value;
  if (record.request) facts.msd = record.request->msd;
  if (record.flags) facts.lastFlags = record.flags;
  if (keepsHistory(gate.id)) facts.history.push_back(record);
}

void RunFacts::wrote(const WriteRecord& write) {
  writes_.push_back(write);
}

Seen RunFacts::take(const Entry& entry) {
  Seen seen;
  if (const auto* put = std::get_if<standin::host::PutValue>(&entry.what)) {
    takeValue(*put, entry, seen);
  } else if (const auto* received = std::get_if<standin::bsi::ReceivedMessage>(&entry.what)) {
    takeReceived(*received);
  } else if (const auto* sent = std::get_if<standin::bsi::SentMessage>(&entry.what)) {
    takeSent(*sent);
  } else if (const auto* line = std::get_if<standin::host::LogLine>(&entry.what)) {
    takeLog(*line, entry.at);
  }
  return seen;
}

void RunFacts::takeValue(const standin::host::PutValue& put, const Entry& entry, Seen& seen) {
  ValueSource source = ValueSource::Other;
  if (put.time != 0) {
    source = ValueSource::Alarm;
  } else if (const auto last = lastMessage_.find(entry.thread); last != lastMessage_.end()) {
    source = last->second;
  }
  HandedValue value{entry.at,  put.gateId, source,          std::nullopt,
                    put.value, put.time,   put.milliseconds};
  if (put.raw) value.raw = rawValue(put.gateId, *put.raw);
  ++valuesHanded_;
  ++valuesBySource_[source];
  GateFacts& facts = gateFacts_[put.gateId];
  ++facts.values;
  seen.source = source;
  seen.first = !facts.lastValue;
  seen.changed = seen.first || !sameValue(facts.lastValue->cooked, put.value);
  facts.lastValue = value;
  if (source == ValueSource::Alarm) facts.lastAlarm = value;
  if (keepsHistory(put.gateId)) facts.valueHistory.push_back(value);
  if (source == ValueSource::Alarm || source == ValueSource::Rbe) reported_.push_back(value);

  // A value of one of its gates: the RTU answers again.
  if (const HostGate* host = gate(put.gateId); host != nullptr) {
    auto rtu = rtuFacts_.find(static_cast<std::uint16_t>(host->io.rtuAddress));
    if (rtu != rtuFacts_.end() && !rtu->second.outages.empty() &&
        !rtu->second.outages.back().until) {
      rtu->second.outages.back().until = entry.at;
    }
  }
}

void RunFacts::takeReceived(const standin::bsi::ReceivedMessage& message) {
  const std::int32_t result = message.message.result;
  if (result == bsi::RX_COMM_ERROR) {
    RtuFacts& rtu = rtuFacts(message.rtuAddress());
    ++rtu.commErrors;
    if (rtu.outages.empty() || rtu.outages.back().until) rtu.outages.push_back({message.at, {}, 0});
    ++rtu.outages.back().errors;
    return;
  }
  if (result == bsi::RX_TIMEOUT) {
    ++rtuFacts(message.rtuAddress()).timeouts;
    return;
  }
  if (result != bsi::RX_MESSAGE) return;
  const auto& data = message.message.data;
  ValueSource source = ValueSource::Other;
  switch (message.msgType()) {
    case MSG_RDB_REPLY:
      source = ValueSource::Reply;
      break;
    case MSG_ALARM:
      source = ValueSource::Alarm;
      ++rtuFacts(message.rtuAddress()).alarmMessages;
      break;
    case MSG_RBE:
      if (!data.empty() && data[0] == standin::sim::RBE_FC_REPORT) {
        source = ValueSource::Rbe;
        RtuFacts& rtu = rtuFacts(message.rtuAddress());
        ++rtu.rbeReports;
        rtu.lastRbeReport = message.at;
      } else if (!data.empty() && data[0] == standin::sim::RBE_FC_REINIT) {
        ++rtuFacts(message.rtuAddress()).reinitRequests;
      }
      break;
    default:
      break;
  }
  lastMessage_[message.thread] = source;
}

void RunFacts::takeSent(const standin::bsi::SentMessage& message) {
  if (message.function() != FN_RBE || message.data.empty()) return;
  RtuFacts& rtu = rtuFacts(message.rtuAddress());
  if (message.data[0] == RBE_ACK) ++rtu.rbeAcks;
  if (message.data[0] == RBE_INIT_REQUEST && message.data.size() > RBE_INIT_MODE) {
    ++(message.data[RBE_INIT_MODE] == 2 ? rtu.rbeInitsFull : rtu.rbeInitsRefresh);
    rtu.rbeRate = static_cast<std::uint16_t>(message.data[RBE_INIT_RATE] |
                                             message.data[RBE_INIT_RATE + 1] << 8);
  }
}

void RunFacts::takeLog(const standin::host::LogLine& line, std::uint64_t at) {
  // The driver's own words for an element an RTU refused: the gate's name and the code.
  static const std::regex refused(
      R"(^DedADO: Can not (?:find tag|Write Value \(MI\)) for gate (.*?) ?\(([0-9A-F]+)\)$)");
  static const std::regex rer(R"(^DedADO: Got RER [0-9A-F]+ for Alarm msg$)");
  std::smatch match;
  if (std::regex_match(line.text, match, refused)) {
    ++codes_[static_cast<std::int32_t>(std::stol(match[2].str(), nullptr, 16))];
    const auto named = gatesByName_.find(match[1].str());
    if (named != gatesByName_.end()) {
      if (const HostGate* host = gate(named->second); host != nullptr) {
        rtuFacts(static_cast<std::uint16_t>(host->io.rtuAddress)).elementErrors.push_back(at);
      }
    }
  } else if (std::regex_match(line.text, rer)) {
    ++rers_;
  }
}

const HostGate* RunFacts::gate(std::int32_t id) const {
  const auto it = hostGates_.find(id);
  return it == hostGates_.end() ? nullptr : &it->second;
}

std::string RunFacts::gateLabel(std::int32_t id) const {
  const HostGate* host = gate(id);
  return std::to_string(id) + (host != nullptr && !host->name.empty() ? " " + host->name : "");
}

std::string RunFacts::rtuName(std::uint16_t address) const {
  const auto it = rtuFacts_.find(address);
  return it == rtuFacts_.end() ? std::string{} : it->second.name;
}

std::optional<std::uint16_t> RunFacts::rtuAddress(const std::string& name) const {
  for (const auto& rtu : plant_.rtus) {
    if (upper(rtu.name) == upper(name)) return rtu.address;
  }
  return std::nullopt;
}

double RunFacts::rawValue(std::int32_t gateId, std::uint32_t raw) const {
  const HostGate* host = gate(gateId);
  if (host != nullptr && host->type == GATE_LOGICAL) return static_cast<double>(raw >> 16);
  return static_cast<double>(std::bit_cast<float>(raw));
}

std::array<std::uint64_t, 3> RunFacts::readsByResult() const {
  std::array<std::uint64_t, 3> total{};
  for (const auto& [id, facts] : gateFacts_) {
    for (std::size_t i = 0; i < total.size(); ++i) total[i] += facts.reads[i];
  }
  return total;
}

std::uint64_t RunFacts::valuesBy(ValueSource source) const {
  const auto it = valuesBySource_.find(source);
  return it == valuesBySource_.end() ? 0 : it->second;
}

}  // namespace dedado::tools
