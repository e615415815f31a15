#pragma once
// The simulated Network 3000: RTUs that answer requests, report by exception and raise alarms,
// behind the OpenBSI calls. Install it with `standin::bsi::setBackend`. Its events (reply
// latency, RBE scans, alarm deliveries, time-outs, time sync, scenario events) happen at virtual
// times of the platform stand-in's clock and are worked off whenever a call reaches the network,
// in time order, so a scenario on the test clock gives the same messages every time.
//
// Faults on request: an RTU offline, lost replies, a limited pool of return-message buffers,
// queued send failures, an OpenBSI shutdown notice, a failing or late time sync, RER codes and
// malformed messages.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "openbsi/backend.h"
#include "openbsi/malformed.h"
#include "openbsi/sim_messages.h"
#include "openbsi/sim_model.h"
#include "platform/record_list.h"

namespace standin::sim {

struct NetworkTiming {
  std::uint32_t replyLatency = 20;     // ms from a request to its reply
  std::uint32_t timeout = 5000;        // ms from a request to its RX_TIMEOUT when the reply is lost
  std::uint32_t timeSyncDelay = 1500;  // ms from BSIForceTimeSync to MSG_TIMESYNC_DONE
  std::optional<std::size_t> returnBuffers;  // none: unlimited
};

// A signal as an RTU put it into a message.
struct CarriedSignal {
  std::size_t signal = 0;  // its index among the RTU's signals
  Signal state;
};

// Where a message comes from, told from the plant's side, for checkers that judge the driver by
// what really happened rather than by what it says.
struct MessageOrigin {
  std::uint64_t builtAt = 0;     // when the RTU (or OpenBSI) made it
  std::uint16_t rtuAddress = 0;  // the RTU it comes from; 0 for OpenBSI's own notices
  // Each element's signal in message order: a read's reply elements (nothing for one refused),
  // an RBE report's elements, an alarm message's records. Empty when it carries no signal.
  std::vector<std::optional<CarriedSignal>> carried;
  std::optional<std::uint16_t> versionSent;  // the database version its bytes carry, if any
  bool injected = false;  // a malformed or raw message: not built from the signal database
  std::optional<std::size_t> answers;  // the request (its index in `requests()`) it answers
};

// A message or receive result as the network handed it out, with its virtual time.
struct Delivery {
  std::uint64_t at = 0;
  bsi::Received message;
  std::uint64_t sequence = 0;  // its place among the stand-ins' records (clock::stamp)
  MessageOrigin origin;
};

// A signal as it stands after a change, and what changed it. Every signal has an `Initial` entry
// from when its RTU was added. Signals are named by their RTU and index: names never change.
struct SignalChange {
  enum class Cause { Initial, Set, Bits, Write, DatabaseChange };
  std::uint64_t at = 0;
  std::uint64_t sequence = 0;  // its place among the stand-ins' records (clock::stamp)
  std::uint16_t rtuAddress = 0;
  std::size_t signal = 0;
  Signal state;
  std::uint16_t dbVersion = 0;  // the RTU's database version after the change
  Cause cause = Cause::Initial;
};

struct RbeAck {
  std::uint64_t at = 0;
  std::uint16_t rtuAddress = 0;
  std::uint8_t sequence = 0;
};

struct RbeInit {
  std::uint64_t at = 0;
  std::uint16_t rtuAddress = 0;
  std::uint16_t rate = 0;  // tenths of a second
  std::uint8_t mode = 0;
};

// Something that happened in the simulated plant, told from its own side: a scenario event played,
// an alarm raised or dropped. `at` is the virtual time it happened; `sequence` its place among the
// stand-ins' records (standin::clock::stamp) when it was played.
struct Happening {
  std::uint64_t at = 0;
  std::uint64_t sequence = 0;
  std::uint16_t rtuAddress = 0;  // 0: the network as a whole
  std::string rtuName;
  std::string text;
};

struct Request {
  std::uint64_t at = 0;
  bsi::Header header{};
  std::vector<std::uint8_t> data;
  std::int32_t result = 0;
  std::uint64_t sequence = 0;  // its place among the stand-ins' records (clock::stamp)
  // What the RTU made of it: whether an online RTU served it, whether its reply was then lost,
  // and the signals whose write element it took (changed or not), as they stood after it.
  bool served = false;
  bool replyLost = false;
  std::vector<CarriedSignal> taken;
  // A read's answer, element by element, as the RTU made it (nothing for an element refused).
  std::vector<std::optional<CarriedSignal>> answered;
};

class Network final : public bsi::Backend {
 public:
  // Building. RTU names are unique without regard to case, as are addresses.
  void addRtu(RtuConfig rtu);
  void setTiming(const NetworkTiming& timing);
  void setStartTime(const CivilTime& start);
  void setNetFileVersion(std::uint16_t first, std::uint16_t second);
  void schedule(const ScenarioEvent& event);

  // Faults and happenings, effective at the present virtual time. Unknown RTU or signal names
  // are ignored and answer false.
  bool setOnline(const std::string& rtu, bool online);
  bool loseReplies(const std::string& rtu, std::size_t count);
  void setReturnBuffers(std::optional<std::size_t> size);
  void queueSendResults(std::vector<std::int32_t> results);  // used once each; 1 lets one through
  void setForceTimeSyncResult(std::int32_t result);
  void setRouteResults(std::int32_t alarms, std::int32_t rbe);
  void announceShutdown();
  // The next `count` receive calls fail with `result` (a result other than a message, empty,
  // time-out or comm error); what waits to be delivered stays queued.
  void failReceives(std::size_t count, std::int32_t result);
  bool requestReinit(const std::string& rtu);
  // The RTU restarts: it stops reporting by exception, forgets what changed and starts its report
  // sequence again at 0, then asks for an RBE init request (0x82). Only an init request starts
  // its reports again.
  bool restart(const std::string& rtu);
  bool sendRer(const std::string& rtu, std::uint8_t code);
  bool setValue(const std::string& rtu, const std::string& signal, float value);
  bool setBits(const std::string& rtu, const std::string& signal, const std::string& bits);
  bool raiseAlarm(const std::string& rtu, const std::string& signal);
  bool changeDatabase(const std::string& rtu);
  // The message names the MSD of `signal`, or of the RTU's first signal when none is given.
  bool deliverMalformed(Malformed kind, const std::string& rtu, std::uint16_t msgId = 0,
                        const std::string& signal = {});
  void deliverRaw(std::uint16_t msgType, std::uint16_t msgId, std::uint16_t rtuAddress,
                  std::vector<std::uint8_t> body);

  // Observation.
  std::optional<Signal> signal(const std::string& rtu, const std::string& name);
  std::optional<RtuConfig> rtu(const std::string& name);
  std::vector<Delivery> deliveries();
  std::vector<Request> requests();
  std::vector<RbeAck> acks();
  std::vector<RbeInit> inits();
  std::vector<Happening> happeningsSince(std::size_t first);
  // The records from index `first` on, for a checker that keeps its place (kept only while the
  // stand-ins keep call details).
  std::vector<Delivery> deliveriesSince(std::size_t first);
  std::vector<Request> requestsSince(std::size_t first);
  std::vector<SignalChange> changesSince(std::size_t first);
  // Forgets the happenings before this index (a reader that has taken them lets them go).
  void forgetHappeningsBefore(std::size_t index);
  std::size_t alarmsDropped();  // raised while alarms were not routed or the RTU was offline
  std::size_t pendingReturnBuffers();
  bool alarmsRouted();
  bool rbeRouted();

  // The OpenBSI calls.
  std::int32_t registerMex(const std::string& name) override;
  std::int32_t unregisterMex() override;
  std::int32_t netFileVersion(std::uint16_t& first, std::uint16_t& second) override;
  std::int32_t nodeByName(const std::string& name, std::uint16_t& address) override;
  std::int32_t send(const bsi::Header& header, std::span<const std::uint8_t> data) override;
  bsi::Received receive() override;
  std::int32_t routeAlarms(std::int32_t on) override;
  std::int32_t routeRbe(std::int32_t on) override;
  std::int32_t alarmThrottle(std::int32_t value) override;
  std::int32_t pendingMessages() override;
  std::int32_t forceTimeSync() override;

 private:
  struct Station {
    RtuConfig config;
    bool online = true;
    std::size_t lostReplies = 0;
    bool rbeRunning = false;
    std::uint16_t rbeRate = 0;
    std::uint64_t rbeGeneration = 0;  // a restart cancels the scan chain of the one before
    std::uint8_t rbeSequence = 0;
    std::vector<std::size_t> changed;  // signals changed since the last report, in order
    // Each analog signal's alarm zone (-1 low, 0 normal, 1 high) and each logical's state.
    std::vector<int> zones;
  };

  struct Outgoing {
    bsi::Received message;
    bool holdsBuffer = false;
    MessageOrigin origin;
  };

  struct Event {
    std::function<void(std::uint64_t)> run;
  };

  static std::uint64_t now();
  void catchUp();
  void at(std::uint64_t time, std::function<void(std::uint64_t)> run);
  void deliver(std::uint64_t time, bsi::Received message, bool holdsBuffer,
               MessageOrigin origin = {});
  MessageOrigin builtBy(const Station& station, const std::vector<std::size_t>& signals,
                        std::uint64_t time) const;
  void recordChange(const Station& station, std::size_t index, std::uint64_t time,
                    SignalChange::Cause cause);
  Station* byName(const std::string& name);
  Station* byAddress(std::uint16_t address);
  static std::optional<std::size_t> signalIndex(const Station& station, const std::string& name);
  void changed(Station& station, std::size_t index, std::uint64_t time, bool alarms);
  void raise(Station& station, const std::vector<AlarmRecord>& records, std::uint64_t time);
  static int zoneOf(const Signal& signal);
  void startRbe(Station& station, std::uint16_t rate, std::uint64_t time);
  void scan(std::uint16_t address, std::uint64_t generation, std::uint64_t time);
  void serveRbe(Station& station, std::span<const std::uint8_t> data, std::uint64_t time);
  void apply(const ScenarioEvent& event, std::uint64_t time);
  void happened(std::uint64_t time, const Station* station, std::string text);

  std::mutex mutex_;
  std::map<std::uint16_t, Station> stations_;
  NetworkTiming timing_;
  CivilTime start_;
  std::uint16_t fileVersionFirst_ = 1;
  std::uint16_t fileVersionSecond_ = 1;
  std::int32_t nextRegistration_ = 1;
  std::deque<std::int32_t> sendResults_;
  std::int32_t timeSyncResult_ = 1;
  std::size_t failingReceives_ = 0;
  std::int32_t failedReceiveResult_ = 0;
  std::int32_t routeAlarmsResult_ = 1;
  std::int32_t routeRbeResult_ = 1;
  bool alarmsRouted_ = false;
  bool rbeRouted_ = false;
  std::size_t buffersHeld_ = 0;
  std::size_t alarmsDropped_ = 0;
  std::uint64_t sequence_ = 0;
  std::multimap<std::pair<std::uint64_t, std::uint64_t>, Event> events_;
  std::multimap<std::pair<std::uint64_t, std::uint64_t>, Outgoing> outgoing_;
  std::vector<Delivery> deliveries_;
  std::vector<Request> requests_;
  std::vector<RbeAck> acks_;
  std::vector<RbeInit> inits_;
  Request unkeptRequest_;
  RecordList<Happening> happenings_;
  std::vector<SignalChange> changes_;
};

}  // namespace standin::sim
