#pragma once
// What a run of the main job saw, gathered for its summary and its verdict: the host's reads and
// writes, the values handed over (each traced to the message it came from: a reply, an alarm or an
// RBE report), alarms, RBE traffic, communication errors and outages per RTU, the driver's element
// errors and the addresses it refused.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/host_model.h"
#include "plant/plant.h"
#include "story/journal.h"

namespace dedado::tools {

enum class ValueSource { Reply, Alarm, Rbe, Other };

const char* sourceName(ValueSource source);

// The request a single read sent: by the MSD the driver holds for the gate, or by name (no MSD:
// the driver learns it from the reply).
struct ReadRequest {
  std::optional<std::uint16_t> msd;
};

// What a request the driver sent for a single read asks by; nothing for any other request.
std::optional<ReadRequest> readRequestOf(std::span<const std::uint8_t> data);

struct ReadRecord {
  std::uint64_t at = 0;
  std::int32_t result = 0;
  double value = 0.0;                  // the cell as the read answered it (valid when done)
  std::optional<std::string> flags;    // the M, A, C, Q bits set, when the host looked at them
  std::optional<ReadRequest> request;  // when the host looked at what the read sent
};

struct WriteRecord {
  std::int32_t gate = 0;
  double value = 0.0;
  std::uint64_t scheduledAt = 0;
  std::uint64_t startedAt = 0;
  std::uint64_t endedAt = 0;
  std::optional<std::int32_t> result;  // nothing: never played, the run ended first
};

// A value handed to the host.
struct HandedValue {
  std::uint64_t at = 0;
  std::int32_t gate = 0;
  ValueSource source = ValueSource::Other;
  std::optional<double> raw;  // as the RTU sent it
  double cooked = 0.0;        // as the host took it
  std::int32_t time = 0;      // the RTU's time stamp (alarms), or 0
  std::uint16_t milliseconds = 0;
};

struct Outage {
  std::uint64_t from = 0;              // the first communication error
  std::optional<std::uint64_t> until;  // the first value of one of its gates after it
  std::uint64_t errors = 0;
};

struct RtuFacts {
  std::string name;
  std::uint64_t commErrors = 0;
  std::uint64_t timeouts = 0;
  std::uint64_t rbeReports = 0;
  std::uint64_t rbeInitsFull = 0;
  std::uint64_t rbeInitsRefresh = 0;
  std::uint64_t rbeAcks = 0;
  std::uint64_t reinitRequests = 0;
  std::uint64_t alarmMessages = 0;
  std::vector<Outage> outages;
  std::vector<std::uint64_t> elementErrors;    // when a reply refused an element of its gates
  std::optional<std::uint16_t> rbeRate;        // tenths of a second, of the driver's last init
  std::optional<std::uint64_t> lastRbeReport;  // when the last RBE report arrived
};

struct GateFacts {
  std::array<std::uint64_t, 3> reads{};  // by result
  std::optional<std::int32_t> lastRead;
  double lastCell = 0.0;
  std::uint64_t values = 0;
  std::optional<HandedValue> lastValue;
  std::optional<HandedValue> lastAlarm;
  // The MSD the driver's last single read of the gate asked by; nothing while it reads by name.
  std::optional<std::uint16_t> msd;
  std::optional<std::string> lastFlags;   // the M, A, C, Q bits of the last read that looked
  std::vector<ReadRecord> history;        // kept for the gates the expectations look at
  std::vector<HandedValue> valueHistory;  // likewise
};

struct RefusedAddress {
  std::int32_t gate = 0;
  std::string address;
  std::vector<std::string> reasons;  // the driver's log lines during the compile
};

// The classification of one journal entry, for the narrator.
struct Seen {
  std::optional<ValueSource> source;  // of a value handed over
  bool changed = false;               // the value differs from the gate's last one
  bool first = false;                 // the gate's first value of the run
};

class RunFacts {
 public:
  RunFacts(const standin::plant::Plant& plant, const std::map<std::int32_t, HostGate>& gates);

  // The host's side, recorded as it happens.
  void compiled(const HostGate& gate, std::vector<std::string> reasons);
  void read(const HostGate& gate, const ReadRecord& record);
  // The M, A, C, Q bits the host read for the gate's view, apart from the reads it records.
  void flagsRead(std::int32_t gate, std::string letters) {
    gateFacts_[gate].lastFlags = std::move(letters);
  }
  void wrote(const WriteRecord& write);
  void scanned(std::uint64_t duration) { scanDurations_.push_back(duration); }
  // The run ended during a scan, after `read` of its `gates`.
  void scanCut(std::size_t read, std::size_t gates) { scanCut_ = {read, gates}; }
  // Everything else, from the journal, in the order it happened.
  Seen take(const Entry& entry);
  // The run ends at `at`: open outages stay open.
  void ended(std::uint64_t at) { endedAt_ = at; }

  // Lookups for narration.
  [[nodiscard]] const HostGate* gate(std::int32_t id) const;
  [[nodiscard]] std::string gateLabel(std::int32_t id) const;  // "4 COMP_SPEED_SP"
  [[nodiscard]] std::string rtuName(std::uint16_t address) const;
  [[nodiscard]] std::optional<std::uint16_t> rtuAddress(const std::string& name) const;
  // The raw value as people read it, for the gate's type: a float, or the logical state.
  [[nodiscard]] double rawValue(std::int32_t gate, std::uint32_t raw) const;
  // Whether the host keeps every read of the gate (for the expectations).
  [[nodiscard]] bool keepsHistory(std::int32_t gate) const { return watched_.contains(gate); }
  void watch(std::int32_t gate) { watched_.insert({gate, true}); }

  const std::map<std::int32_t, GateFacts>& gates() const { return gateFacts_; }
  const std::map<std::uint16_t, RtuFacts>& rtus() const { return rtuFacts_; }
  const std::vector<WriteRecord>& writes() const { return writes_; }
  const std::vector<HandedValue>& reported() const { return reported_; }  // alarms and RBE
  const std::vector<RefusedAddress>& refused() const { return refused_; }
  const std::map<std::int32_t, std::uint64_t>& elementErrorCodes() const { return codes_; }
  const std::vector<std::uint64_t>& scanDurations() const { return scanDurations_; }
  std::optional<std::pair<std::size_t, std::size_t>> scanCut() const { return scanCut_; }
  std::array<std::uint64_t, 3> readsByResult() const;
  std::uint64_t valuesHanded() const { return valuesHanded_; }
  std::uint64_t valuesBy(ValueSource source) const;
  std::uint64_t rerMessages() const { return rers_; }
  std::uint64_t endedAt() const { return endedAt_; }

 private:
  RtuFacts& rtuFacts(std::uint16_t address);
  void takeValue(const standin::host::PutValue& put, const Entry& entry, Seen& seen);
  void takeReceived(const standin::bsi::ReceivedMessage& message);
  void takeSent(const standin::bsi::SentMessage& message);
  void takeLog(const standin::host::LogLine& line, std::uint64_t at);

  const standin::plant::Plant& plant_;
  const std::map<std::int32_t, HostGate>& hostGates_;
  std::map<std::string, std::int32_t> gatesByName_;
  std::map<std::int32_t, GateFacts> gateFacts_;
  std::map<std::uint16_t, RtuFacts> rtuFacts_;
  std::map<std::int32_t, bool> watched_;
  std::vector<WriteRecord> writes_;
  std::vector<HandedValue> reported_;
  std::vector<RefusedAddress> refused_;
  std::map<std::int32_t, std::uint64_t> codes_;
  std::vector<std::uint64_t> scanDurations_;
  std::optional<std::pair<std::size_t, std::size_t>> scanCut_;
  std::map<std::thread::id, ValueSource> lastMessage_;  // per receiving thread
  std::uint64_t valuesHanded_ = 0;
  std::map<ValueSource, std::uint64_t> valuesBySource_;
  std::uint64_t rers_ = 0;
  std::uint64_t endedAt_ = 0;
};

}  // namespace dedado::tools
