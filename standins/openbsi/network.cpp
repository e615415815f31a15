/*
 * Simulates a network of RTUs on a virtual clock for the host's message interface. Two
 * time-ordered queues drive it, both keyed by (time, sequence_). events_ holds scheduled actions,
 * which catchUp runs. outgoing_ holds messages, which receive hands out once due. Public methods
 * lock mutex_ and call catchUp first, so the state they see matches the present virtual time. send
 * records each request, applies forced results and the return-buffer limit, serves RDB and RBE
 * functions, and queues a reply, timeout or communication error. Scenario actions go through
 * apply, which logs a happening, edits stations and may trigger alarms or RBE reports.
 */
#include "openbsi/network.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>

#include "openbsi/rdb_server.h"
#include "openbsi/scripted.h"
#include "outside/openbsi.h"
#include "platform/call_details.h"
#include "platform/test_clock.h"

namespace standin::sim {

namespace {

// First-byte codes that serveRbe looks for in RBE request data; any other first byte is ignored
// there, though send still replies.
constexpr std::uint8_t RBE_INIT_REQUEST = 0x03;
constexpr std::uint8_t RBE_ACK = 0x08;
constexpr std::uint32_t MIN_RBE_PERIOD = 100;  // ms: a rate of 0 tenths still scans

// Used for every RTU and signal name lookup. The lengths must match before a case-insensitive
// comparison, so "RTU1" matches "rtu1" but not "RTU1 ".
bool sameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Reads a little-endian 16-bit field; send reads offsets 3, 6 and 11 for the address, message id
// and reply-expected word.
std::uint16_t headerU16(const bsi::Header& header, std::size_t offset) {
  return static_cast<std::uint16_t>(header[offset] | header[offset + 1] << 8);
}

// Rates count tenths of a second, so a rate of 5 gives 500 ms. A rate of 0 is raised to
// MIN_RBE_PERIOD so a scan never reschedules itself at the same instant.
std::uint64_t rbePeriod(std::uint16_t rate) {
  return std::max<std::uint64_t>(std::uint64_t{rate} * 100, MIN_RBE_PERIOD);
}

// Formats with %g, so 12.5 prints as "12.5" and 1e7 as "1e+07"; used only for happening texts.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Lists the set status bits in M, A, C, Q order, or "none", for happening texts.
std::string bitLetters(const Signal& signal) {
  std::string letters;
  if (signal.m) letters += 'M';
  if (signal.a) letters += 'A';
  if (signal.c) letters += 'C';
  if (signal.q) letters += 'Q';
  return letters.empty() ? "none" : letters;
}

// Origin for messages not built from station signals: shutdown, time sync, reinit, RER, and
// injected malformed or raw messages (injected true).
MessageOrigin madeAt(std::uint64_t time, std::uint16_t rtuAddress = 0, bool injected = false) {
  MessageOrigin origin;
  origin.builtAt = time;
  origin.rtuAddress = rtuAddress;
  origin.injected = injected;
  return origin;
}

// Logical signals print as on/off through Signal::on(); analog ones print their number.
std::string valueText(const Signal& signal) {
  if (!signal.analog) return signal.on() ? "on" : "off";
  return number(signal.value);
}

}  // namespace

// All timing goes through the shared clock, so events and deliveries fall due only as that clock
// advances.
std::uint64_t Network::now() {
  return clock::now();
}

// Works off every event due by the present virtual time, in time order; an event may add
// events of its own, never earlier than itself.
void Network::catchUp() {
  const std::uint64_t time = now();
  while (!events_.empty() && events_.begin()->first.first <= time) {
    // The node is extracted before it runs, so an event that schedules others, such as a scan
    // rescheduling itself, can't disturb the loop. Equal times run in sequence_ order.
    auto node = events_.extract(events_.begin());
    node.mapped().run(node.key().first);
  }
}

// sequence_ keeps insertion order among events at the same time; wakeAt asks the clock to stop at
// `time` so a later catchUp runs the event.
void Network::at(std::uint64_t time, std::function<void(std::uint64_t)> run) {
  events_.emplace(std::make_pair(time, sequence_++), Event{std::move(run)});
  clock::wakeAt(time);
}

// holdsBuffer marks replies to requests. They count in buffersHeld_ until receive takes them, and
// send checks that count against the returnBuffers limit.
void Network::deliver(std::uint64_t time, bsi::Received message, bool holdsBuffer,
                      MessageOrigin origin) {
  if (holdsBuffer) ++buffersHeld_;
  outgoing_.emplace(std::make_pair(time, sequence_++),
                    Outgoing{std::move(message), holdsBuffer, std::move(origin)});
  clock::wakeAt(time);
}

// Origin for messages built from station signals: the address, the database version at build time,
// and each carried index with its signal.
MessageOrigin Network::builtBy(const Station& station, const std::vector<std::size_t>& signals,
                               std::uint64_t time) const {
  MessageOrigin origin;
  origin.builtAt = time;
  origin.rtuAddress = station.config.address;
  origin.versionSent = station.config.dbVersion;
  for (const std::size_t index : signals) {
    origin.carried.emplace_back(CarriedSignal{index, station.config.signals[index]});
  }
  return origin;
}

// Stamps the change with the clock's sequence, as requests and deliveries are, so the three logs
// can be merged in order.
void Network::recordChange(const Station& station, std::size_t index, std::uint64_t time,
                           SignalChange::Cause cause) {
  if (!keepsCallDetails()) return;
  changes_.push_back({time, clock::stamp().sequence, station.config.address, index,
                      station.config.signals[index], station.config.dbVersion, cause});
}

// Linear, case-insensitive search; with duplicate names, the first station in stations_'s
// iteration order wins.
Network::Station* Network::byName(const std::string& name) {
  for (auto& [address, station] : stations_) {
    if (sameText(station.config.name, name)) return &station;
  }
  return nullptr;
}

Network::Station* Network::byAddress(std::uint16_t address) {
  auto it = stations_.find(address);
  return it == stations_.end() ? nullptr : &it->second;
}

// The index is a position in config.signals, which is also the index used for zones and the
// changed list.
std::optional<std::size_t> Network::signalIndex(const Station& station, const std::string& name) {
  for (std::size_t i = 0; i < station.config.signals.size(); ++i) {
    if (sameText(station.config.signals[i].name, name)) return i;
  }
  return std::nullopt;
}

// Logical signals give 1 when on and 0 when off. Analog ones give 1 above highLimit, -1 below
// lowLimit, otherwise 0; the high test is checked first. With limits 10 and 90, a value of 95
// gives 1 and 5 gives -1; a missing limit never trips.
int Network::zoneOf(const Signal& signal) {
  if (!signal.analog) return signal.on() ? 1 : 0;
  if (signal.highLimit && signal.value > *signal.highLimit) return 1;
  if (signal.lowLimit && signal.value < *signal.lowLimit) return -1;
  return 0;
}

// A signal's value or bits changed at `time`: it goes into the next RBE report, and a crossed
// limit or a changed logical state raises an alarm unless the signal's A bit inhibits alarms.
void Network::changed(Station& station, std::size_t index, std::uint64_t time, bool alarms) {
  // Each index is listed once, so a signal changed three times before a scan is reported once,
  // with its latest state.
  if (std::find(station.changed.begin(), station.changed.end(), index) == station.changed.end()) {
    station.changed.push_back(index);
  }
  const Signal& signal = station.config.signals[index];
  const int zone = zoneOf(signal);
  const int before = station.zones[index];
  // The zone is stored before the early returns, so a bits-only change or an inhibited signal
  // still moves the baseline for the next comparison.
  station.zones[index] = zone;
  if (!alarms || zone == before || signal.a) return;
  // Analog signals alarm only when they have at least one limit; logical ones only with
  // alarmOnChange.
  const bool raises = signal.analog ? signal.lowLimit || signal.highLimit : signal.alarmOnChange;
  if (!raises) return;
  std::string text;
  if (!signal.analog) {
    text = zone != 0 ? "ON" : "OFF";
  } else {
    text = zone > 0 ? "HIGH" : zone < 0 ? "LOW" : "NORMAL";
  }
  raise(station, {AlarmRecord{index, text, rtuTimeAt(start_, time)}}, time);
}

// Happenings with no station, such as shutdown or failure injection, carry address 0 and an empty
// name.
void Network::happened(std::uint64_t time, const Station* station, std::string text) {
  happenings_.add({time, clock::stamp().sequence,
                   station != nullptr ? station->config.address : std::uint16_t{0},
                   station != nullptr ? station->config.name : std::string{}, std::move(text)});
}

void Network::raise(Station& station, const std::vector<AlarmRecord>& records, std::uint64_t time) {
  for (const auto& record : records) {
    const Signal& signal = station.config.signals[record.signal];
    std::string text = "raises an alarm for " + signal.name + " (" + record.text +
                       (signal.analog ? ", value " + valueText(signal) : std::string{}) + ")";
    // Each record is logged even when dropped, with the reason appended; when both reasons hold
    // they are joined with " and ".
    if (!alarmsRouted_ || !station.online) {
      text += ", dropped: ";
      if (!alarmsRouted_) text += "alarms are not routed to the driver";
      if (!alarmsRouted_ && !station.online) text += " and ";
      if (!station.online) text += "the RTU is offline";
    }
    happened(time, &station, std::move(text));
  }
  // A dropped batch adds every record to alarmsDropped_ and delivers nothing.
  if (!alarmsRouted_ || !station.online) {
    alarmsDropped_ += records.size();
    return;
  }
  std::vector<std::vector<std::size_t>> carried;
  // encodeAlarms may split the records over several bodies; carried[m] lists the signals in body
  // m, so each delivery's origin names only its own signals.
  auto bodies = encodeAlarms(station.config, records, &carried);
  for (std::size_t m = 0; m < bodies.size(); ++m) {
    deliver(
        time + timing_.replyLatency,
        {dedado::bsi::RX_MESSAGE, bsi::receivedHeader(dedado::MSG_ALARM, 0, station.config.address),
         std::move(bodies[m])},
        false, builtBy(station, carried[m], time));
  }
}

// Bumping rbeGeneration makes any scan already scheduled for this station stop, so a restart at a
// new rate leaves one chain. The first scan comes one period later.
void Network::startRbe(Station& station, std::uint16_t rate, std::uint64_t time) {
  station.rbeRunning = true;
  station.rbeRate = rate;
  const std::uint64_t generation = ++station.rbeGeneration;
  const std::uint16_t address = station.config.address;
  at(time + rbePeriod(rate),
     [this, address, generation](std::uint64_t t) { scan(address, generation, t); });
}

// One RBE scan: the signals changed since the last report go out, several to a message, while
// the RTU is online and RBE messages are routed; otherwise they wait for a later scan.
void Network::scan(std::uint16_t address, std::uint64_t generation, std::uint64_t time) {
  // A scan for a station that is gone, or with a stale generation, ends its chain by not
  // rescheduling.
  Station* station = byAddress(address);
  if (station == nullptr || station->rbeGeneration != generation) return;
  // While offline or unrouted, changed keeps its indices, and they go out at the first scan able
  // to send.
  if (station->online && rbeRouted_ && !station->changed.empty()) {
    std::vector<std::vector<std::size_t>> carried;
    auto reports = encodeRbeReports(station->config, station->changed, rtuTimeAt(start_, time),
                                    station->rbeSequence, &carried);
    // Cleared only after every pending change has been encoded into the reports.
    station->changed.clear();
    for (std::size_t m = 0; m < reports.size(); ++m) {
      deliver(time + timing_.replyLatency,
              {dedado::bsi::RX_MESSAGE, bsi::receivedHeader(dedado::MSG_RBE, 0, address),
               std::move(reports[m])},
              false, builtBy(*station, carried[m], time));
    }
  }
  // The chain continues every period whether or not anything was sent.
  at(time + rbePeriod(station->rbeRate),
     [this, address, generation](std::uint64_t t) { scan(address, generation, t); });
}

// RBE init requests (re)start reporting at their rate; a full init (mode 2) reports every
// signal at the next scan. Acknowledgements are recorded.
void Network::serveRbe(Station& station, std::span<const std::uint8_t> data, std::uint64_t time) {
  // An init request needs at least 6 bytes: the rate is the little-endian word at bytes 2–3 and
  // the mode is byte 5. An acknowledgement needs 3 bytes, and its byte 2 is logged. Shorter data
  // is ignored.
  if (data.size() >= 6 && data[0] == RBE_INIT_REQUEST) {
    const auto rate = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    if (keepsCallDetails()) inits_.push_back({time, station.config.address, rate, data[5]});
    if (data[5] == 2) {
      // Mode 2 replaces the pending list with every index 0..n-1, so each signal is reported once
      // at the next scan.
      station.changed.clear();
      for (std::size_t i = 0; i < station.config.signals.size(); ++i) station.changed.push_back(i);
    }
    startRbe(station, rate, time);
  } else if (data.size() >= 3 && data[0] == RBE_ACK) {
    if (keepsCallDetails()) acks_.push_back({time, station.config.address, data[2]});
  }
}

namespace {
// Builds the minimal event the public entry points pass to apply, so direct calls and scheduled
// scenario events share one path.
ScenarioEvent happening(ScenarioEvent::Action action, const std::string& rtu,
                        const std::string& signal = {}) {
  ScenarioEvent event;
  event.action = action;
  event.rtu = rtu;
  event.signal = signal;
  return event;
}
}  // namespace

void Network::apply(const ScenarioEvent& event, std::uint64_t time) {
  using Action = ScenarioEvent::Action;
  if (event.action == Action::Write) return;  // the host's part of the scenario
  // Network-wide actions are handled before the station lookup because they name no RTU.
  if (event.action == Action::Shutdown) {
    happened(time, nullptr, "OpenBSI announces its shutdown");
    deliver(time,
            {dedado::bsi::RX_MESSAGE, bsi::receivedHeader(dedado::MSG_BSI_SHUTDOWN, 0, 0), {}},
            false, madeAt(time));
    return;
  }
  if (event.action == Action::ReceiveFailures) {
    happened(time, nullptr,
             "OpenBSI fails the next " + std::to_string(event.count) + " receive calls (" +
                 std::to_string(event.code) + ")");
    failingReceives_ = event.count;
    failedReceiveResult_ = event.code;
    return;
  }
  if (event.action == Action::SendFailures) {
    happened(time, nullptr,
             "OpenBSI fails the next " + std::to_string(event.count) + " sends (" +
                 std::to_string(event.code) + ")");
    // Failures queue behind any still pending, so two events of 3 each fail the next 6 sends.
    sendResults_.insert(sendResults_.end(), event.count, event.code);
    return;
  }
  // From here on an unknown RTU drops the event silently. An unknown signal leaves index empty,
  // and signal-level actions then do nothing.
  Station* station = byName(event.rtu);
  if (station == nullptr) return;
  const auto index = signalIndex(*station, event.signal);
  switch (event.action) {
    case Action::SetValue:
      if (index) {
        Signal& signal = station->config.signals[*index];
        // Logical signals hold only 0 or 1: any non-zero value becomes 1.0.
        const float value = signal.analog ? event.value : (event.value != 0.0f ? 1.0f : 0.0f);
        // Compares bit patterns rather than values, so 0.0 and -0.0 count as a change.
        if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(signal.value)) {
          signal.value = value;
          recordChange(*station, *index, time, SignalChange::Cause::Set);
          happened(time, station, signal.name + " becomes " + valueText(signal));
          changed(*station, *index, time, true);
        } else {
          happened(time, station, signal.name + " stays " + valueText(signal) + " (no change)");
        }
      }
      break;
    case Action::SetBits:
      if (index) {
        Signal& signal = station->config.signals[*index];
        // Letters match case-insensitively, and bits not listed are cleared, so "m" sets M and
        // clears A, C and Q.
        auto has = [&](char bit) {
          return std::any_of(event.bits.begin(), event.bits.end(), [&](char c) {
            return std::toupper(static_cast<unsigned char>(c)) == bit;
          });
        };
        const Signal before = signal;
        signal.m = has('M');
        signal.a = has('A');
        signal.c = has('C');
        signal.q = has('Q');
        happened(time, station,
                 signal.name + " status bits " + bitLetters(before) + " -> " + bitLetters(signal));
        if (before.m != signal.m || before.a != signal.a || before.c != signal.c ||
            before.q != signal.q) {
          recordChange(*station, *index, time, SignalChange::Cause::Bits);
          // A bits change goes into the next RBE report but never raises an alarm.
          changed(*station, *index, time, false);
        }
      }
      break;
    case Action::Alarm:
      if (index) {
        const Signal& signal = station->config.signals[*index];
        const int zone = zoneOf(signal);
        // Raises an alarm with the signal's present zone text even when nothing changed, and even
        // when the A bit is set, because raise doesn't check it.
        std::string text = !signal.analog ? (zone != 0 ? "ON" : "OFF")
                           : zone > 0     ? "HIGH"
                           : zone < 0     ? "LOW"
                                          : "NORMAL";
        raise(*station, {AlarmRecord{*index, text, rtuTimeAt(start_, time)}}, time);
      }
      break;
    case Action::Offline:
      happened(time, station, "goes offline: requests to it end in communication errors");
      station->online = false;
      break;
    case Action::Online:
      happened(time, station, "comes back online");
      station->online = true;
      break;
    case Action::LoseReplies:
      happened(time, station,
               "loses its next " + std::to_string(event.count) + " replies (they time out)");
      station->lostReplies = event.count;
      break;
    case Action::DatabaseChange:
      // A rebuilt database: a new version, and every signal at a new MSD.
      station->config.dbVersion = static_cast<std::uint16_t>(station->config.dbVersion + 1);
      // The version wraps from 65535 to 0, and 0 is skipped in favour of 1.
      if (station->config.dbVersion == 0) station->config.dbVersion = 1;
      for (auto& signal : station->config.signals) {
        // Every MSD moves by 0x100; one that wraps to 0 becomes 0x100 instead.
        signal.msd = static_cast<std::uint16_t>(signal.msd + 0x100);
        if (signal.msd == 0) signal.msd = 0x100;
      }
      for (std::size_t i = 0; i < station->config.signals.size(); ++i) {
        // Each signal is logged as DatabaseChange, but no RBE report or alarm follows, because the
        // values are unchanged.
        recordChange(*station, i, time, SignalChange::Cause::DatabaseChange);
      }
      happened(time, station,
               "rebuilds its signal database: version " +
                   std::to_string(station->config.dbVersion) + ", every signal at a new MSD");
      break;
    case Action::Reinit:
      happened(time, station,
               station->online ? "asks for an RBE init request"
                               : "would ask for an RBE init request, but is offline");
      // An offline station sends nothing; only the happening is logged.
      if (station->online) {
        deliver(
            time,
            {dedado::bsi::RX_MESSAGE,
             bsi::receivedHeader(dedado::MSG_RBE, 0, station->config.address), encodeRbeReinit()},
            false, madeAt(time, station->config.address));
      }
      break;
    case Action::Rer:
      happened(time, station,
               "sends an alarm message with RER code " + std::to_string(event.count) +
                   (alarmsRouted_ && station->online ? "" : ", dropped (not routed or offline)"));
      // Like alarms, RER messages need routing and an online station, but a dropped one isn't
      // counted in alarmsDropped_. The code is event.count cut to 8 bits.
      if (alarmsRouted_ && station->online) {
        deliver(time,
                {dedado::bsi::RX_MESSAGE,
                 bsi::receivedHeader(dedado::MSG_ALARM, 0, station->config.address),
                 encodeRer(static_cast<std::uint8_t>(event.count))},
                false, madeAt(time, station->config.address));
      }
      break;
    case Action::Restart:
      // Ends the scan chain and forgets pending changes and the sequence, then asks for a reinit.
      // Reporting resumes only when the host sends an init request.
      station->rbeRunning = false;
      ++station->rbeGeneration;  // ends the scan chain
      station->changed.clear();
      station->rbeSequence = 0;
      happened(time, station, "restarts: it stops reporting by exception until an init request");
      apply(happening(Action::Reinit, event.rtu), time);
      break;
    case Action::Malformed:
      if (const auto kind = malformedByName(event.kind)) {
        // Uses the named signal's MSD if found, else the first signal's, else 1 for a station with
        // no signals.
        const std::uint16_t msd = index ? station->config.signals[*index].msd
                                  : station->config.signals.empty()
                                      ? std::uint16_t{1}
                                      : station->config.signals[0].msd;
        happened(time, station,
                 std::string("sends a malformed message (") + malformedName(*kind) + ", msgId " +
                     std::to_string(event.gate) + ")");
        auto message =
            malformedMessage(*kind, station->config.address, station->config.dbVersion, msd);
        // event.gate becomes the message id; an unknown kind name sends nothing and logs no
        // happening.
        deliver(time,
                {dedado::bsi::RX_MESSAGE,
                 bsi::receivedHeader(message.msgType, static_cast<std::uint16_t>(event.gate),
                                     station->config.address),
                 std::move(message.body)},
                false, madeAt(time, station->config.address, true));
      }
      break;
    case Action::Shutdown:
    case Action::Write:
    case Action::ReceiveFailures:
    case Action::SendFailures:
      break;
  }
}

void Network::addRtu(RtuConfig rtu) {
  // Zones start from the initial values, so the first change is compared against them. Each signal
  // is logged as Initial, and RBE starts only if the configuration asks for it.
  std::lock_guard lock(mutex_);
  catchUp();
  Station station;
  station.config = std::move(rtu);
  for (const auto& signal : station.config.signals) station.zones.push_back(zoneOf(signal));
  const std::uint16_t address = station.config.address;
  auto [it, added] = stations_.insert_or_assign(address, std::move(station));
  for (std::size_t i = 0; i < it->second.config.signals.size(); ++i) {
    recordChange(it->second, i, now(), SignalChange::Cause::Initial);
  }
  if (it->second.config.options.rbeRunning) {
    startRbe(it->second, it->second.config.options.rbeRate, now());
  }
}

void Network::setTiming(const NetworkTiming& timing) {
  std::lock_guard lock(mutex_);
  timing_ = timing;
}

void Network::setStartTime(const CivilTime& start) {
  std::lock_guard lock(mutex_);
  start_ = start;
}

void Network::setNetFileVersion(std::uint16_t first, std::uint16_t second) {
  std::lock_guard lock(mutex_);
  fileVersionFirst_ = first;
  fileVersionSecond_ = second;
}

// An event dated in the past is scheduled for now and runs at the next catchUp; the event is
// captured by value.
void Network::schedule(const ScenarioEvent& event) {
  std::lock_guard lock(mutex_);
  catchUp();
  at(std::max(event.at, now()), [this, event](std::uint64_t t) { apply(event, t); });
}

// Entry points share one pattern: lock, catch up, check the RTU by name, then apply a built event
// at now(). false means the RTU is unknown.
bool Network::setOnline(const std::string& rtu, bool online) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (byName(rtu) == nullptr) return false;
  apply(happening(online ? ScenarioEvent::Action::Online : ScenarioEvent::Action::Offline, rtu),
        now());
  return true;
}

// Unlike setOnline, this sets the counter without logging a happening.
bool Network::loseReplies(const std::string& rtu, std::size_t count) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(rtu);
  if (station == nullptr) return false;
  station->lostReplies = count;
  return true;
}

// nullopt removes the return-buffer limit that send checks.
void Network::setReturnBuffers(std::optional<std::size_t> size) {
  std::lock_guard lock(mutex_);
  timing_.returnBuffers = size;
}

// Each queued result is used by exactly one send, in order; a BSI_SEND_OK entry lets its send
// through unchanged.
void Network::queueSendResults(std::vector<std::int32_t> results) {
  std::lock_guard lock(mutex_);
  sendResults_.insert(sendResults_.end(), results.begin(), results.end());
}

void Network::setForceTimeSyncResult(std::int32_t result) {
  std::lock_guard lock(mutex_);
  timeSyncResult_ = result;
}

// Only a result of 1 lets routeAlarms or routeRbe change routing; any other value is returned and
// the routing stays as it was.
void Network::setRouteResults(std::int32_t alarms, std::int32_t rbe) {
  std::lock_guard lock(mutex_);
  routeAlarmsResult_ = alarms;
  routeRbeResult_ = rbe;
}

void Network::announceShutdown() {
  std::lock_guard lock(mutex_);
  catchUp();
  apply(happening(ScenarioEvent::Action::Shutdown, {}), now());
}

bool Network::requestReinit(const std::string& rtu) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (byName(rtu) == nullptr) return false;
  apply(happening(ScenarioEvent::Action::Reinit, rtu), now());
  return true;
}

bool Network::restart(const std::string& rtu) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (byName(rtu) == nullptr) return false;
  apply(happening(ScenarioEvent::Action::Restart, rtu), now());
  return true;
}

bool Network::sendRer(const std::string& rtu, std::uint8_t code) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (byName(rtu) == nullptr) return false;
  auto event = happening(ScenarioEvent::Action::Rer, rtu);
  event.count = code;
  apply(event, now());
  return true;
}

bool Network::setValue(const std::string& rtu, const std::string& signal, float value) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(rtu);
  if (station == nullptr || !signalIndex(*station, signal)) return false;
  auto event = happening(ScenarioEvent::Action::SetValue, rtu, signal);
  event.value = value;
  apply(event, now());
  return true;
}

bool Network::setBits(const std::string& rtu, const std::string& signal, const std::string& bits) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(rtu);
  if (station == nullptr || !signalIndex(*station, signal)) return false;
  auto event = happening(ScenarioEvent::Action::SetBits, rtu, signal);
  event.bits = bits;
  apply(event, now());
  return true;
}

bool Network::raiseAlarm(const std::string& rtu, const std::string& signal) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(rtu);
  if (station == nullptr || !signalIndex(*station, signal)) return false;
  apply(happening(ScenarioEvent::Action::Alarm, rtu, signal), now());
  return true;
}

bool Network::changeDatabase(const std::string& rtu) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (byName(rtu) == nullptr) return false;
  apply(happening(ScenarioEvent::Action::DatabaseChange, rtu), now());
  return true;
}

// An empty signal name uses the first signal's MSD, or 1 with no signals. A named but unknown
// signal returns false and delivers nothing.
bool Network::deliverMalformed(Malformed kind, const std::string& rtu, std::uint16_t msgId,
                               const std::string& signal) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(rtu);
  if (station == nullptr) return false;
  std::uint16_t msd =
      station->config.signals.empty() ? std::uint16_t{1} : station->config.signals[0].msd;
  if (!signal.empty()) {
    const auto index = signalIndex(*station, signal);
    if (!index) return false;
    msd = station->config.signals[*index].msd;
  }
  auto message = malformedMessage(kind, station->config.address, station->config.dbVersion, msd);
  deliver(now(),
          {dedado::bsi::RX_MESSAGE,
           bsi::receivedHeader(message.msgType, msgId, station->config.address),
           std::move(message.body)},
          false, madeAt(now(), station->config.address, true));
  return true;
}

// Delivers `body` as given under any message type, id and address, whether or not a station has
// that address.
void Network::deliverRaw(std::uint16_t msgType, std::uint16_t msgId, std::uint16_t rtuAddress,
                         std::vector<std::uint8_t> body) {
  std::lock_guard lock(mutex_);
  catchUp();
  deliver(
      now(),
      {dedado::bsi::RX_MESSAGE, bsi::receivedHeader(msgType, msgId, rtuAddress), std::move(body)},
      false, madeAt(now(), rtuAddress, true));
}

std::optional<Signal> Network::signal(const std::string& rtu, const std::string& name) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(rtu);
  if (station == nullptr) return std::nullopt;
  const auto index = signalIndex(*station, name);
  if (!index) return std::nullopt;
  return station->config.signals[*index];
}

std::optional<RtuConfig> Network::rtu(const std::string& name) {
  std::lock_guard lock(mutex_);
  catchUp();
  Station* station = byName(name);
  if (station == nullptr) return std::nullopt;
  return station->config;
}

// Each getter locks and catches up, so results include events due by now; containers are returned
// by value.
#define NETWORK_GETTER(type, name, field) \
  type Network::name() {                  \
    std::lock_guard lock(mutex_);         \
    catchUp();                            \
    return field;                         \
  }
NETWORK_GETTER(std::vector<Delivery>, deliveries, deliveries_)
NETWORK_GETTER(std::vector<Request>, requests, requests_)
NETWORK_GETTER(std::vector<RbeAck>, acks, acks_)
NETWORK_GETTER(std::vector<RbeInit>, inits, inits_)

namespace {
// An index at or past the end gives an empty vector, so a caller can poll with the count it last
// saw.
template <typename T>
std::vector<T> tail(const std::vector<T>& records, std::size_t first) {
  if (first >= records.size()) return {};
  return {records.begin() + static_cast<std::ptrdiff_t>(first), records.end()};
}
}  // namespace

std::vector<Happening> Network::happeningsSince(std::size_t first) {
  std::lock_guard lock(mutex_);
  catchUp();
  return happenings_.since(first);
}

std::vector<Delivery> Network::deliveriesSince(std::size_t first) {
  std::lock_guard lock(mutex_);
  catchUp();
  return tail(deliveries_, first);
}

std::vector<Request> Network::requestsSince(std::size_t first) {
  std::lock_guard lock(mutex_);
  catchUp();
  return tail(requests_, first);
}

std::vector<SignalChange> Network::changesSince(std::size_t first) {
  std::lock_guard lock(mutex_);
  catchUp();
  return tail(changes_, first);
}

void Network::forgetHappeningsBefore(std::size_t index) {
  std::lock_guard lock(mutex_);
  happenings_.forgetBefore(index);
}
NETWORK_GETTER(std::size_t, alarmsDropped, alarmsDropped_)
NETWORK_GETTER(std::size_t, pendingReturnBuffers, buffersHeld_)
NETWORK_GETTER(bool, alarmsRouted, alarmsRouted_)
NETWORK_GETTER(bool, rbeRouted, rbeRouted_)
#undef NETWORK_GETTER

std::int32_t Network::registerMex(const std::string& /*name*/) {
  std::lock_guard lock(mutex_);
  return nextRegistration_++;
}

std::int32_t Network::unregisterMex() {
  return 0;
}

// Always returns 1 with the values last given to setNetFileVersion.
std::int32_t Network::netFileVersion(std::uint16_t& first, std::uint16_t& second) {
  std::lock_guard lock(mutex_);
  first = fileVersionFirst_;
  second = fileVersionSecond_;
  return 1;
}

// Returns 0 for an unknown name and leaves `address` untouched.
std::int32_t Network::nodeByName(const std::string& name, std::uint16_t& address) {
  std::lock_guard lock(mutex_);
  const Station* station = byName(name);
  if (station == nullptr) return 0;
  address = station->config.address;
  return 1;
}

std::int32_t Network::send(const bsi::Header& header, std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  catchUp();
  const std::uint64_t time = now();
  Request request;
  request.at = time;
  request.header = header;
  request.data.assign(data.begin(), data.end());
  request.result = dedado::bsi::BSI_SEND_OK;
  request.sequence = clock::stamp().sequence;
  // Header fields read here: the address at bytes 3–4, the function at 5, the message id at 6–7,
  // and a non-zero word at 11–12 meaning a reply is expected.
  const std::uint16_t rtuAddress = headerU16(header, 3);
  const std::uint8_t function = header[5];
  const std::uint16_t msgId = headerU16(header, 6);
  const bool replyExpected = headerU16(header, 11) != 0;

  // Every send consumes one queued result, even a BSI_SEND_OK one, which then leaves this send's
  // result as it is.
  if (!sendResults_.empty()) {
    const std::int32_t forced = sendResults_.front();
    sendResults_.pop_front();
    if (forced != dedado::bsi::BSI_SEND_OK) request.result = forced;
  }
  // A reply-expecting send fails with BSI_NO_BUFFER once undelivered replies reach returnBuffers;
  // with a limit of 2 and two replies waiting, the third is rejected.
  if (request.result == dedado::bsi::BSI_SEND_OK && replyExpected && timing_.returnBuffers &&
      buffersHeld_ >= *timing_.returnBuffers) {
    request.result = dedado::bsi::BSI_NO_BUFFER;
  }
  const std::int32_t result = request.result;
  // A host that keeps no call details (a run of days) gets the request's record in a scratch slot
  // that the next send overwrites.
  const std::size_t requestIndex = requests_.size();
  // requestIndex was taken before the push, so origin.answers below points at this request's slot
  // in requests_.
  Request& recorded = keepsCallDetails() ? requests_.emplace_back(std::move(request))
                                         : (unkeptRequest_ = std::move(request));
  // A failed send is recorded but gets no reply, not even a communication error.
  if (result != dedado::bsi::BSI_SEND_OK) return result;

  Station* station = byAddress(rtuAddress);
  MessageOrigin origin = madeAt(time, rtuAddress);
  origin.answers = requestIndex;
  // An unknown or offline RTU answers a reply-expecting request with RX_COMM_ERROR after
  // replyLatency; that message still holds a return buffer.
  if (station == nullptr || !station->online) {
    if (replyExpected) {
      deliver(time + timing_.replyLatency,
              {dedado::bsi::RX_COMM_ERROR, bsi::receivedHeader(0, msgId, rtuAddress), {}}, true,
              std::move(origin));
    }
    return result;
  }
  recorded.served = true;
  std::vector<std::uint8_t> reply;
  if (function == dedado::FN_RDB) {
    auto answer = answerRdb(station->config, data);
    // Values written by the request mark the signals changed and may raise alarms, as scenario
    // value changes do.
    for (const std::size_t index : answer.changed) {
      recordChange(*station, index, time, SignalChange::Cause::Write);
      changed(*station, index, time, true);
    }
    for (const std::size_t index : answer.taken) {
      recorded.taken.push_back({index, station->config.signals[index]});
    }
    // One carried entry per reply element; an element that named no signal keeps an empty slot so
    // the positions line up with the reply.
    for (const auto& element : answer.elements) {
      if (element) {
        origin.carried.emplace_back(CarriedSignal{*element, station->config.signals[*element]});
      } else {
        origin.carried.emplace_back(std::nullopt);
      }
    }
    recorded.answered = origin.carried;
    // A read asked with this field-select bit is answered with each signal's MSD and version.
    const bool versions = data.size() > 2 &&
                          (data[0] == OP_READ_BY_MSD || data[0] == OP_READ_BY_NAME) &&
                          (data[2] & SELECT_MSD_AND_VERSION) != 0;
    // versionSent is set only when at least one element resolved to a signal.
    if (versions && std::any_of(answer.elements.begin(), answer.elements.end(),
                                [](const auto& element) { return element.has_value(); })) {
      origin.versionSent = station->config.dbVersion;
    }
    reply = std::move(answer.reply);
  } else if (function == dedado::FN_RBE) {
    serveRbe(*station, data, time);
    reply = {0x00, 0x00};
  } else {
    // Any function other than RDB and RBE gets an error reply.
    reply = {REPLY_HAS_ERRORS, 0x01, ERR_BAD_REQUEST};
  }
  // A request that expects no reply has already taken effect, and nothing is queued for it.
  if (!replyExpected) return result;
  // A lost reply becomes RX_TIMEOUT after timing_.timeout and carries no signals or version, since
  // none reached the host.
  if (station->lostReplies > 0) {
    --station->lostReplies;
    recorded.replyLost = true;
    origin.carried.clear();
    origin.versionSent.reset();
    deliver(time + timing_.timeout,
            {dedado::bsi::RX_TIMEOUT, bsi::receivedHeader(0, msgId, rtuAddress), {}}, true,
            std::move(origin));
  } else {
    deliver(time + timing_.replyLatency,
            {dedado::bsi::RX_MESSAGE, bsi::receivedHeader(dedado::MSG_RDB_REPLY, msgId, rtuAddress),
             std::move(reply)},
            true, std::move(origin));
  }
  return result;
}

void Network::failReceives(std::size_t count, std::int32_t result) {
  std::lock_guard lock(mutex_);
  failingReceives_ = count;
  failedReceiveResult_ = result;
}

bsi::Received Network::receive() {
  std::lock_guard lock(mutex_);
  catchUp();
  // Injected failures come ahead of queued messages but don't consume them; those stay queued for
  // a later receive.
  if (failingReceives_ > 0) {
    --failingReceives_;
    bsi::Received failed;
    failed.result = failedReceiveResult_;
    return failed;
  }
  const std::uint64_t time = now();
  // Only the earliest message is checked; if it isn't due, a default Received is returned even
  // when other messages are queued.
  if (outgoing_.empty() || outgoing_.begin()->first.first > time) return {};
  auto node = outgoing_.extract(outgoing_.begin());
  // Releasing the buffer here is what lets send pass the returnBuffers check again.
  if (node.mapped().holdsBuffer && buffersHeld_ > 0) --buffersHeld_;
  if (keepsCallDetails()) {
    deliveries_.push_back(
        {time, node.mapped().message, clock::stamp().sequence, std::move(node.mapped().origin)});
  }
  return std::move(node.mapped().message);
}

std::int32_t Network::routeAlarms(std::int32_t on) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (routeAlarmsResult_ == 1) alarmsRouted_ = on != 0;
  return routeAlarmsResult_;
}

std::int32_t Network::routeRbe(std::int32_t on) {
  std::lock_guard lock(mutex_);
  catchUp();
  if (routeRbeResult_ == 1) rbeRouted_ = on != 0;
  return routeRbeResult_;
}

// Accepts any value and reports success without any effect.
std::int32_t Network::alarmThrottle(std::int32_t /*value*/) {
  return 1;
}

// Counts only undelivered messages that hold a return buffer, not alarm, RBE or injected ones.
std::int32_t Network::pendingMessages() {
  std::lock_guard lock(mutex_);
  catchUp();
  return static_cast<std::int32_t>(buffersHeld_);
}

// With result 1, a time-sync-done message arrives timeSyncDelay later; any other result is
// returned and no message is queued.
std::int32_t Network::forceTimeSync() {
  std::lock_guard lock(mutex_);
  catchUp();
  if (timeSyncResult_ == 1) {
    deliver(now() + timing_.timeSyncDelay,
            {dedado::bsi::RX_MESSAGE, bsi::receivedHeader(dedado::MSG_TIMESYNC_DONE, 0, 0), {}},
            false, madeAt(now()));
  }
  return timeSyncResult_;
}

}  // namespace standin::sim
