#pragma once
// What a run has seen so far, gathered as it goes for the outputs, the summary and the verdict:
// each gate (its definition, how it compiled, its last read and value, the MSD its reads ask by,
// its status bits), each RTU (communication errors, outages, RBE traffic, alarms), the writes,
// the refused addresses, and counts. Nothing here grows with the run's length: counts are added
// up and only the last of each kind is kept (the writes are the scenario's, and an RTU keeps its
// first outages and its last).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plant/plant.h"

namespace dedado::tools {

enum class ValueSource { Reply, Alarm, Rbe, Other };

const char* sourceName(ValueSource source);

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
  std::uint64_t elementErrors = 0;  // elements of its replies it refused
  // Its first outages, and the last one (open or not) once there are more; `outageCount` says how
  // many there were in all.
  std::vector<Outage> outages;
  std::uint64_t outageCount = 0;
  std::optional<std::uint16_t> rbeRate;        // tenths of a second, of the driver's last init
  std::optional<std::uint64_t> lastRbeReport;  // when the last RBE report arrived

  [[nodiscard]] bool failing() const { return !outages.empty() && !outages.back().until; }
};

// One gate: its definition, how the driver compiled it, and what the host last saw of it.
struct GateFacts {
  std::int32_t id = 0;
  std::string name;
  std::string address;
  std::int32_t type = 0;
  std::optional<std::int32_t> compileResult;  // nothing until compiled
  std::uint16_t rtuAddress = 0;               // as compiled
  std::int32_t kind = 0;                      // as compiled

  std::array<std::uint64_t, 3> reads{};  // by result
  std::optional<std::int32_t> lastRead;
  double lastCell = 0.0;
  std::uint64_t values = 0;
  std::optional<HandedValue> lastValue;
  std::optional<HandedValue> lastAlarm;
  // The MSD the driver's last single read of the gate asked by; nothing while it reads by name.
  std::optional<std::uint16_t> msd;
  std::optional<std::string> lastFlags;  // the M, A, C, Q bits of the last read

  [[nodiscard]] bool compiled() const;
};

struct WriteFacts {
  std::int32_t gate = 0;
  double value = 0.0;
  std::uint64_t scheduledAt = 0;
  std::uint64_t startedAt = 0;
  std::uint64_t endedAt = 0;
  std::optional<std::int32_t> result;  // nothing: never played
};

struct RefusedAddress {
  std::int32_t gate = 0;
  std::string address;
  std::vector<std::string> reasons;  // the driver's log lines during the compile
};

struct ScanFacts {
  std::uint64_t whole = 0;
  std::uint64_t slowest = 0;
  std::uint64_t longerThanPeriod = 0;
  // The run ended during a scan, after `first` of its `second` gates.
  std::optional<std::pair<std::size_t, std::size_t>> cut;
};

class RunFacts {
 public:
  RunFacts(const standin::plant::Plant& plant, std::uint32_t scanMilliseconds);

  [[nodiscard]] const std::map<std::int32_t, GateFacts>& gates() const { return gates_; }
  [[nodiscard]] const std::map<std::uint16_t, RtuFacts>& rtus() const { return rtus_; }
  [[nodiscard]] const GateFacts* gate(std::int32_t id) const;
  [[nodiscard]] std::string gateLabel(std::int32_t id) const;  // "4 COMP_SPEED_SP"
  [[nodiscard]] std::string rtuName(std::uint16_t address) const;
  [[nodiscard]] std::optional<std::uint16_t> rtuAddress(const std::string& name) const;
  // The raw value as people read it, for the gate's type: a float, or the logical state.
  [[nodiscard]] double rawValue(std::int32_t gate, std::uint32_t raw) const;

  [[nodiscard]] const std::vector<WriteFacts>& writes() const { return writes_; }
  [[nodiscard]] const std::vector<RefusedAddress>& refused() const { return refused_; }
  [[nodiscard]] const std::map<std::int32_t, std::uint64_t>& elementErrorCodes() const {
    return codes_;
  }
  [[nodiscard]] const ScanFacts& scans() const { return scans_; }
  [[nodiscard]] std::uint32_t scanMilliseconds() const { return scanMilliseconds_; }
  [[nodiscard]] std::array<std::uint64_t, 3> readsByResult() const { return readsByResult_; }
  [[nodiscard]] std::uint64_t valuesHanded() const { return valuesHanded_; }
  [[nodiscard]] std::uint64_t valuesBy(ValueSource source) const;
  [[nodiscard]] std::uint64_t alarmsTimed() const { return alarmsTimed_; }
  [[nodiscard]] std::uint64_t alarmsUntimed() const { return alarmsUntimed_; }
  [[nodiscard]] std::uint64_t rerMessages() const { return rers_; }
  [[nodiscard]] std::uint64_t endedAt() const { return endedAt_; }

  // What the story learns, in the order it happened.
  void compiled(std::int32_t gate, std::int32_t result, std::uint16_t rtuAddress, std::int32_t kind,
                std::vector<std::string> reasons);
  // A read answered; `msd` is what the read's single request asked by (nothing: by name, or no
  // single request went out), when one went out.
  void read(std::int32_t gate, std::int32_t result, double value,
            const std::optional<std::string>& flags,
            const std::optional<std::optional<std::uint16_t>>& msd);
  void wrote(const WriteFacts& write) { writes_.push_back(write); }
  void scanned(std::uint64_t duration);
  void scanCut(std::size_t read, std::size_t gates) { scans_.cut = {{read, gates}}; }
  // A value handed over; returns whether it differs from the gate's last one, and whether it is
  // the gate's first. An outage of the gate's RTU ends with it.
  struct Handed {
    bool changed = false;
    bool first = false;
    std::optional<Outage> outageEnded;
  };
  Handed handed(const HandedValue& value);
  // A communication error for the RTU: the outage it belongs to (opened by it, or still open).
  const Outage& commError(std::uint16_t rtu, std::uint64_t at);
  void timeout(std::uint16_t rtu) { ++rtuFacts(rtu).timeouts; }
  void alarmMessage(std::uint16_t rtu, bool rer);
  void rbeReport(std::uint16_t rtu, std::uint64_t at);
  void reinitRequest(std::uint16_t rtu) { ++rtuFacts(rtu).reinitRequests; }
  void rbeAck(std::uint16_t rtu) { ++rtuFacts(rtu).rbeAcks; }
  void rbeInit(std::uint16_t rtu, std::uint16_t rate, bool full);
  void elementRefused(std::uint16_t rtu, std::uint8_t code);
  // The run ends at `at`: open outages stay open.
  void ended(std::uint64_t at) { endedAt_ = at; }

 private:
  RtuFacts& rtuFacts(std::uint16_t address);

  const standin::plant::Plant& plant_;
  std::uint32_t scanMilliseconds_;
  std::map<std::int32_t, GateFacts> gates_;
  std::map<std::uint16_t, RtuFacts> rtus_;
  std::vector<WriteFacts> writes_;
  std::vector<RefusedAddress> refused_;
  std::map<std::int32_t, std::uint64_t> codes_;
  ScanFacts scans_;
  std::array<std::uint64_t, 3> readsByResult_{};
  std::uint64_t valuesHanded_ = 0;
  std::map<ValueSource, std::uint64_t> valuesBySource_;
  std::uint64_t alarmsTimed_ = 0;
  std::uint64_t alarmsUntimed_ = 0;
  std::uint64_t rers_ = 0;
  std::uint64_t endedAt_ = 0;
};

}  // namespace dedado::tools
