/*
 * Turns the journal's entries into StoryEvents: each event gets its clock time, a kind and a
 * logText for the full log, and an entry the timeline shows also gets a category and a text. Gate
 * and RTU names and labels come from facts_, so one gate or RTU reads the same in every event. Log
 * lines and handed values pass through the shows() tests, which use trace_ and firstValues_;
 * anything they reject keeps its logText but gets no category or text. Host facts become zero or
 * more events through host(), and bitChanged() and readsChanged() tell changes that are reported
 * separately from the entries.
 */
#include "story/narrator.h"

#include <cctype>
#include <cstdio>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"
#include "text/hex.h"
#include "text/run_text.h"
#include "wire/bsi_header.h"

namespace dedado::tools {

namespace {

// Any type without a name here is shown as four uppercase hex digits, e.g. type 18 gives "message
// type 0012".
std::string messageTypeName(std::uint16_t type) {
  switch (type) {
    case MSG_RDB_REPLY:
      return "reply";
    case MSG_ALARM:
      return "alarm message";
    case MSG_RBE:
      return "RBE message";
    case MSG_BSI_SHUTDOWN:
      return "OpenBSI shutdown notice";
    case MSG_TIMESYNC_DONE:
      return "time sync done";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "message type %04X", type);
      return text;
    }
  }
}

// received() only calls this when the result is not RX_MESSAGE; results without a name here are
// shown by their number.
std::string receiveResultName(std::int32_t result) {
  switch (result) {
    case bsi::RX_TIMEOUT:
      return "time-out";
    case bsi::RX_COMM_ERROR:
      return "communication error";
    default:
      return "result " + std::to_string(result);
  }
}

// Joins at most `shown` items with commas and counts the rest: ten labels with shown 8 give the
// first eight, then " and 2 more". No items give an empty string.
std::string names(const std::vector<std::string>& items, std::size_t shown = 8) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < shown; ++i)
    text += (i > 0 ? ", " : "") + items[i];
  if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
  return text;
}

// The words of `text`: its runs of letters and digits.
std::vector<std::string> wordsOf(const std::string& text) {
  // E.g. "RTU 1A: no reply" gives RTU, 1A, no, reply; the punctuation and spaces only split.
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // The word is cleared after the move because a moved-from string is valid but its content is
      // unspecified.
      word.clear();
    }
  }
  // A word that runs to the end of the text has no separator after it, so it is added here.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Case-blind and exactly three characters, so "rtu" and "Rtu" match but "RTUs" does not.
bool isRtuWord(const std::string& word) {
  return word.size() == 3 && std::toupper(static_cast<unsigned char>(word[0])) == 'R' &&
         std::toupper(static_cast<unsigned char>(word[1])) == 'T' &&
         std::toupper(static_cast<unsigned char>(word[2])) == 'U';
}

// A write of the scenario that began this much after its time says how late it is.
constexpr std::uint64_t LATE_MS = 100;

// Empty when the write began less than LATE_MS after its time, including a start before it, so the
// subtraction below cannot wrap. Scheduled at 5000 and begun at 5250 gives ", " + seconds(250) + "
// late (scheduled at " + seconds(5000) + ")".
std::string lateText(std::uint64_t startedAt, std::uint64_t scheduledAt) {
  if (startedAt < scheduledAt + LATE_MS) return {};
  return ", " + seconds(startedAt - scheduledAt) + " late (scheduled at " + seconds(scheduledAt) +
         ")";
}

}  // namespace

std::string Narrator::rtu(std::uint16_t address) const {
  return rtuLabel(address, facts_.rtuName(address));
}

// Gives a note only when the text has the word RTU directly followed by this address as a word.
// For address 26 (hex "1A"), "RTU 26" gives the plain label and "RTU 1A" gives the label plus the
// hexadecimal remark. The decimal form is checked first, so addresses 1 to 9, which look the same
// in both forms, never get the remark. The hexadecimal form is uppercase, so "rtu 1a" matches only
// a letter-free address.
std::optional<std::string> Narrator::rtuNote(const std::string& text, std::uint16_t address) const {
  char hexadecimal[8];
  std::snprintf(hexadecimal, sizeof hexadecimal, "%X", unsigned{address});
  const std::string decimal = std::to_string(address);
  const auto words = wordsOf(text);
  bool inDecimal = false;
  bool inHexadecimal = false;
  // Stopping at i + 1 < size keeps words[i + 1] in range, and with no words the test fails at once
  // without wrapping.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!isRtuWord(words[i])) continue;
    inDecimal = inDecimal || words[i + 1] == decimal;
    inHexadecimal = inHexadecimal || words[i + 1] == hexadecimal;
  }
  if (inDecimal) return rtu(address);
  if (inHexadecimal) return rtu(address) + "; the driver writes this address in hexadecimal";
  return std::nullopt;
}

// Notice-level lines are always told; trace shows lines of every level.
bool Narrator::shows(const standin::host::LogLine& line) const {
  return line.level == host::LOG_NOTICE || trace_;
}

// Alarms are always told. Other values are told only when they changed, and a gate's first value
// only when firstValues_ is set.
bool Narrator::shows(const HandedValue& value, const RunFacts::Handed& handed) const {
  return value.source == ValueSource::Alarm || (handed.changed && (firstValues_ || !handed.first));
}

// logText is always filled so the full log keeps every line; category and text are set only when
// shows() lets the line into the timeline.
StoryEvent Narrator::logLine(std::uint64_t at, const standin::host::LogLine& line,
                             std::optional<std::uint16_t> rtuAddress,
                             std::optional<RefusedElement> refused) const {
  StoryEvent event;
  event.at = at;
  event.kind = "log";
  event.logText = "driver " + std::to_string(line.level) + "  " + line.text;
  event.rtu = rtuAddress;
  if (rtuAddress) event.rtuName = facts_.rtuName(*rtuAddress);
  if (refused) {
    event.elementError = refused->code;
    event.gate = refused->gate;
    if (const GateFacts* gate = facts_.gate(refused->gate); gate != nullptr) {
      event.gateName = gate->name;
    }
  }
  if (shows(line)) {
    event.category = line.level == host::LOG_NOTICE ? "driver" : "trace";
    // An element error's code is explained once, in the summary; an RTU named by number is named.
    std::optional<std::string> note;
    // Lines about a refused element get no RTU note; their code is explained in the summary
    // instead.
    if (rtuAddress && !refused) note = rtuNote(line.text, *rtuAddress);
    event.text = line.text + (note ? "   [" + *note + "]" : "");
  }
  return event;
}

StoryEvent Narrator::value(std::uint64_t at, const standin::host::PutValue& put,
                           const HandedValue& value, const RunFacts::Handed& handed) const {
  StoryEvent event;
  event.at = at;
  event.gate = put.gateId;
  if (const GateFacts* gate = facts_.gate(put.gateId); gate != nullptr) {
    event.gateName = gate->name;
    if (gate->compiled() && gate->rtuAddress != 0) {
      event.rtu = gate->rtuAddress;
      event.rtuName = facts_.rtuName(gate->rtuAddress);
    }
  }
  // Both the RTU's value and the host's value are kept on the event, whether or not the text shows
  // both.
  event.rawValue = value.raw;
  event.hostValue = value.cooked;
  const std::string cooked = number(put.value);
  std::string shown = cooked;
  if (value.raw) {
    const std::string raw = number(*value.raw);
    // Both numbers are shown only when their formatted texts differ: raw 4000 and cooked 25 give
    // "RTU 4000 -> host 25", while equal texts show one number.
    if (raw != cooked) shown = "RTU " + raw + " -> host " + cooked;
  }
  std::string text = "gate " + facts_.gateLabel(put.gateId) + ": " + shown;
  const bool alarm = value.source == ValueSource::Alarm;
  // A time of 0 marks an untimed alarm, which the text says in place of a stamp.
  if (alarm) {
    text += put.time != 0 ? ", RTU time " + isoStamp(put.time, put.milliseconds)
                          : " (untimed: the RTU asks the host to take it without time stamp)";
  }
  event.logText =
      "value  " + text + " (" + sourceName(value.source) + ")" +
      (put.time != 0 ? " time " + std::to_string(put.time) + "." + std::to_string(put.milliseconds)
                     : "");
  // Alarms return here with a category and text set, so they always reach the timeline and never
  // get the RBE suffix below.
  if (alarm) {
    event.kind = "alarm";
    event.category = "alarm";
    if (put.time != 0) event.rtuTime = isoStampWithOffset(put.time, put.milliseconds);
    event.text = text;
    return event;
  }
  // The kind is set before the shows() test so that hidden values are still classed as RBE or
  // plain values.
  event.kind = value.source == ValueSource::Rbe ? "rbe_value" : "value";
  if (shows(value, handed)) {
    event.category = "value";
    event.text = text + (value.source == ValueSource::Rbe ? " (RBE report)" : "");
  }
  return event;
}

// Only logText is filled, so a status report reaches the full log but not the timeline.
StoryEvent Narrator::commStatus(std::uint64_t at, const standin::host::CommStatus& status) const {
  StoryEvent event;
  event.at = at;
  event.kind = "comm_status";
  const auto address = static_cast<std::uint16_t>(status.rtuAddress);
  event.rtu = address;
  event.rtuName = facts_.rtuName(address);
  event.logText = "host   the driver reports a communication failure of " + rtu(address);
  return event;
}

StoryEvent Narrator::sent(std::uint64_t at, const standin::bsi::SentMessage& message) const {
  StoryEvent event;
  event.at = at;
  event.kind = "sent";
  event.rtu = message.rtuAddress();
  event.rtuName = facts_.rtuName(message.rtuAddress());
  char head[96];
  std::snprintf(head, sizeof head,
                "sent   to %s, function %02X, msg id %u: ", rtu(message.rtuAddress()).c_str(),
                message.function(), message.msgId());
  // A send result other than BSI_SEND_OK is appended as " -> " and its number.
  event.logText =
      head + toHex(message.data) +
      (message.result == bsi::BSI_SEND_OK ? "" : " -> " + std::to_string(message.result));
  return event;
}

StoryEvent Narrator::received(std::uint64_t at, const standin::bsi::ReceivedMessage& message,
                              std::optional<std::uint8_t> rbeValues) const {
  StoryEvent event;
  event.at = at;
  event.kind = "received";
  // The RTU is taken from the decoded header, because the received record carries the raw header.
  const ReceivedHeader header = decodeBsiHeader(message.message.header);
  event.rtu = header.rtuAddress;
  event.rtuName = facts_.rtuName(header.rtuAddress);
  // For a time-out or other non-message result there is no data to show, only the result, the RTU
  // and the message id.
  if (message.message.result != bsi::RX_MESSAGE) {
    event.logText = "recv   " + receiveResultName(message.message.result) + " for " +
                    rtu(header.rtuAddress) + ", msg id " + std::to_string(header.msgId);
    return event;
  }
  event.logText = "recv   " + messageTypeName(header.msgType) + " from " + rtu(header.rtuAddress) +
                  ", msg id " + std::to_string(header.msgId) + ": " + toHex(message.message.data);
  // Only a message that carried RBE values enters the timeline, with the count, e.g. 1 gives "1
  // value" and 3 gives "3 values".
  if (rbeValues) {
    event.kind = "rbe_report";
    event.category = "rtu";
    event.text = "RBE report from " + rtu(header.rtuAddress) + ": " + std::to_string(*rbeValues) +
                 (*rbeValues == 1 ? " value" : " values");
  }
  return event;
}

StoryEvent Narrator::happening(std::uint64_t at, const standin::sim::Happening& happening) const {
  StoryEvent event;
  event.at = at;
  event.kind = "plant";
  event.category = "plant";
  // An RTU address of 0 marks a happening of no RTU, so its text stands without a label.
  if (happening.rtuAddress != 0) {
    event.rtu = happening.rtuAddress;
    event.rtuName = happening.rtuName;
  }
  event.text = happening.rtuAddress != 0
                   ? rtuLabel(happening.rtuAddress, happening.rtuName) + " " + happening.text
                   : happening.text;
  event.logText = "plant  " + event.text;
  return event;
}

StoryEvent Narrator::hostEvent(std::uint64_t at, std::string text, std::string kind) const {
  StoryEvent event;
  event.at = at;
  event.kind = std::move(kind);
  event.category = "host";
  // logText is built from text before text is moved into the event.
  event.logText = "host   " + text;
  event.text = std::move(text);
  return event;
}

// Each fact that has a branch below gives at most two events, and the rest none. The read facts,
// an accepted gate and a scan that kept its period add nothing.
std::vector<StoryEvent> Narrator::host(std::uint64_t at, const HostFact& fact,
                                       std::size_t refusalReasons) const {
  std::vector<StoryEvent> events;
  // The RTU is attached only for a gate that compiled with a nonzero RTU address, the same rule
  // value() uses.
  const auto withGate = [this](StoryEvent event, std::int32_t gate) {
    event.gate = gate;
    if (const GateFacts* facts = facts_.gate(gate); facts != nullptr) {
      event.gateName = facts->name;
      if (facts->compiled() && facts->rtuAddress != 0) {
        event.rtu = facts->rtuAddress;
        event.rtuName = facts_.rtuName(facts->rtuAddress);
      }
    }
    return event;
  };
  if (const auto* started = std::get_if<DriverStarted>(&fact)) {
    events.push_back(hostEvent(
        at,
        "VPI_START: " + std::string(started->result == VPI_DONE ? "the driver started" : "refused"),
        "start"));
    // The note says first values are hidden, and appears only when they are, after a successful
    // start.
    if (started->result == VPI_DONE && !firstValues_) {
      events.push_back(hostEvent(at,
                                 "a plant of " + std::to_string(facts_.gates().size()) +
                                     " gates: the timeline shows the values that change, not "
                                     "every gate's first value (--log FILE keeps them all)",
                                 "note"));
    }
  } else if (const auto* compiled = std::get_if<GateCompiled>(&fact)) {
    // Only a refused address is told; refusalReasons of 0 adds that no log line gave a reason.
    if (compiled->result != VPI_DONE) {
      const GateFacts* gate = facts_.gate(compiled->gate);
      events.push_back(
          withGate(hostEvent(at,
                             "address of gate " + facts_.gateLabel(compiled->gate) + " \"" +
                                 (gate != nullptr ? gate->address : std::string{}) + "\" refused" +
                                 (refusalReasons == 0 ? " without a log line" : ""),
                             "address_refused"),
                   compiled->gate));
    }
  } else if (const auto* done = std::get_if<CompilingDone>(&fact)) {
    // E.g. 98 accepted of 100 gives "98 of 100 addresses accepted, 2 refused"; with all accepted
    // the count of refusals is left out.
    events.push_back(
        hostEvent(at,
                  "VPI_ADDRESS: " + std::to_string(done->accepted) + " of " +
                      std::to_string(done->gates) + " addresses accepted" +
                      (done->accepted < done->gates
                           ? ", " + std::to_string(done->gates - done->accepted) + " refused"
                           : ""),
                  "compiled"));
  } else if (const auto* progress = std::get_if<Progress>(&fact)) {
    events.push_back(hostEvent(at,
                               progress->of == Progress::Of::Compiling
                                   ? "compiling: " + std::to_string(progress->done) + " of " +
                                         std::to_string(progress->total) + " addresses"
                                   : "first scan: " + std::to_string(progress->done) + " of " +
                                         std::to_string(progress->total) + " gates read",
                               "progress"));
  } else if (const auto* began = std::get_if<WriteBegan>(&fact)) {
    // `at` is when the write began, so lateText measures its delay against the scheduled time.
    events.push_back(
        withGate(hostEvent(at,
                           "write " + number(began->value) + " to gate " +
                               facts_.gateLabel(began->gate) + lateText(at, began->scheduledAt),
                           "write"),
                 began->gate));
  } else if (const auto* answered = std::get_if<WriteAnswered>(&fact)) {
    // The time shown is how long the write took, from its start to this answer.
    StoryEvent event = withGate(hostEvent(at,
                                          "write to gate " + facts_.gateLabel(answered->gate) +
                                              ": " + writeResultWord(answered->result) + " (" +
                                              seconds(at - answered->startedAt) + ")",
                                          "write_answer"),
                                answered->gate);
    event.writeOutcome = writeResultWord(answered->result);
    events.push_back(std::move(event));
  } else if (const auto* unplayed = std::get_if<WriteNotPlayed>(&fact)) {
    // A refused address is told with its delay, since the write's time did come; a write cut off
    // by the run's end is told with its scheduled time.
    const std::string text =
        unplayed->why == WriteNotPlayed::Why::AddressRefused
            ? "write of " + number(unplayed->value) + " to gate " +
                  facts_.gateLabel(unplayed->gate) + " not played: its address was refused" +
                  lateText(at, unplayed->scheduledAt)
            : "the write of " + number(unplayed->value) + " to gate " +
                  facts_.gateLabel(unplayed->gate) + " scheduled at " +
                  seconds(unplayed->scheduledAt) + " is never played: the run ends first";
    events.push_back(withGate(hostEvent(at, text, "write_not_played"), unplayed->gate));
  } else if (const auto* slow = std::get_if<ScanRunsLong>(&fact)) {
    events.push_back(hostEvent(
        at,
        "warning: scan " + std::to_string(slow->scan) + " takes longer than the scan period of " +
            seconds(slow->period) + ": " + std::to_string(slow->read) + " of " +
            std::to_string(slow->gates) + " gates read in " + seconds(slow->elapsed) +
            ". Each single read is a request of its own, and the driver pauses after each; "
            "block gates (!B) read up to 35 gates of one RTU in one request",
        "warning"));
  } else if (const auto* scan = std::get_if<ScanEnded>(&fact)) {
    // Only a scan longer than its period is told; one that takes exactly its period is not.
    if (scan->duration > scan->period) {
      events.push_back(hostEvent(at,
                                 "scan " + std::to_string(scan->scan) + " took " +
                                     seconds(scan->duration) + ", longer than its period of " +
                                     seconds(scan->period),
                                 "scan"));
    }
  } else if (const auto* cut = std::get_if<ScanCut>(&fact)) {
    events.push_back(hostEvent(at,
                               "the run ends during scan " + std::to_string(cut->scan) + ": " +
                                   std::to_string(cut->read) + " of " + std::to_string(cut->gates) +
                                   " gates read in it",
                               "scan"));
  } else if (const auto* interrupted = std::get_if<Interrupted>(&fact)) {
    events.push_back(
        hostEvent(at, "interrupted (" + interrupted->by + "): the run ends here", "interrupted"));
  } else if (std::holds_alternative<AllDecided>(fact)) {
    events.push_back(hostEvent(
        at, "every expectation is decided: the run ends after this scan (--until-decided)",
        "decided"));
  } else if (std::holds_alternative<HostStops>(fact)) {
    events.push_back(hostEvent(at, "the host's scan ends; the host stops the driver", "stop"));
  }
  return events;
}

StoryEvent Narrator::bitChanged(std::uint64_t at, std::int32_t gate, double before,
                                double after) const {
  // The text names the bit's kind and the plain gate it was taken from, and the event carries the
  // new value as the host value.
  const GateFacts* facts = facts_.gate(gate);
  // "!MCOMP:COMP.RUN.ST": the bit's letter, then the plain gate's address.
  const std::string plain =
      facts != nullptr && facts->address.size() > 2 ? facts->address.substr(2) : std::string{};
  StoryEvent event = hostEvent(at,
                               "bit gate " + facts_.gateLabel(gate) + " (" +
                                   kindName(facts != nullptr ? facts->kind : 0) + " of " + plain +
                                   "): " + number(before) + " -> " + number(after),
                               "bit");
  event.gate = gate;
  if (facts != nullptr) event.gateName = facts->name;
  event.hostValue = after;
  return event;
}

// One event tells a set of gates whose read result changed together; with no earlier result it is
// told as a first read.
StoryEvent Narrator::readsChanged(std::uint64_t at, const std::vector<std::int32_t>& gates,
                                  std::optional<std::int32_t> before, std::int32_t after) const {
  std::vector<std::string> labels;
  labels.reserve(gates.size());
  for (const auto gate : gates) labels.push_back(facts_.gateLabel(gate));
  const bool one = labels.size() == 1;
  std::string text;
  if (!before) {
    text = one ? "first read of gate " + labels[0] + ": " + readResultText(after)
               : "first reads of " + std::to_string(labels.size()) +
                     " gates: " + readResultText(after) + ": " + names(labels);
  } else {
    const std::string change = readResultText(*before) + " -> " + readResultText(after);
    text = one ? "read of gate " + labels[0] + ": " + change
               : "reads of " + std::to_string(labels.size()) + " gates: " + change + ": " +
                     names(labels);
  }
  StoryEvent event = hostEvent(at, std::move(text), "reads");
  event.gates = gates;
  event.readResult = readResultWord(after);
  // A single gate is also set as the event's gate with its name; for several gates only the list
  // in `gates` is kept.
  if (one) {
    event.gate = gates[0];
    if (const GateFacts* facts = facts_.gate(gates[0]); facts != nullptr) {
      event.gateName = facts->name;
    }
  }
  return event;
}

}  // namespace dedado::tools
