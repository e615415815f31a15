#include "story/narrator.h"

#include <regex>

#include "openbsi/rdb_server.h"
#include "openbsi/sim_messages.h"
#include "outside/openbsi.h"
#include "requests/bsi_header.h"
#include "text/hex.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// The element count of an RBE report.
constexpr std::size_t RBE_REPORT_COUNT = 12;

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

}  // namespace

std::string Narrator::rtu(std::uint16_t address) const {
  return rtuLabel(address, facts_.rtuName(address));
}

std::string Narrator::annotation(const std::string& text) const {
  struct Pattern {
    std::regex expression;
    int base;  // of the RTU address in the text; 0: an element error code follows
  };
  static const std::vector<Pattern> patterns = {
      {std::regex(R"(^DedADO: Got Comm Error for RTU (\d+)$)"), 10},
      {std::regex(R"(^DedADO: Start polling MSD's for RTU (\d+)!$)"), 10},
      {std::regex(R"(^DedADO: Sent RBE Init Request to RTU ([0-9A-F]+)$)"), 16},
      {std::regex(R"(^DedADO : Got \d+ Alarms from RTU ([0-9A-F]+)$)"), 16},
      {std::regex(R"(^DedADO: Got \d+ RBE elements from Rtu ([0-9A-F]+),)"), 16},
      {std::regex(R"(^DedADO: (?:Alarm message|RBE report) from RTU (\d+) )"), 10},
      {std::regex(
           R"(^DedADO: Can not (?:find tag|Write Value \(MI\)) for gate .*\(([0-9A-F]+)\)$)"),
       0},
  };
  std::smatch match;
  for (const auto& pattern : patterns) {
    if (!std::regex_search(text, match, pattern.expression)) continue;
    const long value = std::stol(match[1].str(), nullptr, pattern.base == 0 ? 16 : pattern.base);
    if (pattern.base == 0) {
      const auto code = static_cast<std::uint8_t>(value);
      const char* meaning = standin::sim::elementErrorMeaning(code);
      std::string note = "code " + std::to_string(code) + ": ";
      if (code == standin::sim::ERR_MI) {
        return note +
               "the RTU refused the write (MI: inhibited or read-only), the one code the "
               "driver's documents name";
      }
      return note + (meaning != nullptr ? meaning : "not a code the simulated RTU sends") +
             "; the simulated RTU's own choice of code";
    }
    if (value < 0 || value > 0xFFFF) return {};
    const auto address = static_cast<std::uint16_t>(value);
    std::string note = rtu(address);
    if (pattern.base == 16 && address > 9)
      note += "; the driver writes this address in hexadecimal";
    return note;
  }
  return {};
}

std::string Narrator::valueText(const standin::host::PutValue& put) const {
  const std::string cooked = number(put.value);
  if (!put.raw) return cooked;
  const std::string raw = number(facts_.rawValue(put.gateId, *put.raw));
  return raw == cooked ? cooked : "RTU " + raw + " -> host " + cooked;
}

Narrator::Told Narrator::tell(const Entry& entry, const Seen& seen) const {
  Told told;
  if (const auto* line = std::get_if<standin::host::LogLine>(&entry.what)) {
    told.log = "driver " + std::to_string(line->level) + "  " + line->text;
    if (line->level == 32 || trace_) {
      const std::string note = annotation(line->text);
      told.human.push_back((line->level == 32 ? "driver  " : "trace   ") + line->text +
                           (note.empty() ? "" : "   [" + note + "]"));
    }
  } else if (const auto* put = std::get_if<standin::host::PutValue>(&entry.what)) {
    const ValueSource source = seen.source.value_or(ValueSource::Other);
    std::string text = "gate " + facts_.gateLabel(put->gateId) + ": " + valueText(*put);
    if (source == ValueSource::Alarm) {
      text += put->time != 0 ? ", RTU time " + isoStamp(put->time, put->milliseconds)
                             : " (untimed: the RTU asks the host to take it without time stamp)";
      told.human.push_back("alarm   " + text);
    } else if (seen.changed && (firstValues_ || !seen.first)) {
      told.human.push_back("value   " + text + (source == ValueSource::Rbe ? " (RBE report)" : ""));
    }
    told.log = "value  " + text + " (" + sourceName(source) + ")" +
               (put->time != 0
                    ? " time " + std::to_string(put->time) + "." + std::to_string(put->milliseconds)
                    : "");
  } else if (const auto* status = std::get_if<standin::host::CommStatus>(&entry.what)) {
    told.log = "host   the driver reports a communication failure of " +
               rtu(static_cast<std::uint16_t>(status->rtuAddress));
  } else if (const auto* sent = std::get_if<standin::bsi::SentMessage>(&entry.what)) {
    char head[96];
    std::snprintf(head, sizeof head,
                  "sent   to %s, function %02X, msg id %u: ", rtu(sent->rtuAddress()).c_str(),
                  sent->function(), sent->msgId());
    told.log = head + toHex(sent->data) +
               (sent->result == bsi::BSI_SEND_OK ? "" : " -> " + std::to_string(sent->result));
  } else if (const auto* received = std::get_if<standin::bsi::ReceivedMessage>(&entry.what)) {
    const auto& message = received->message;
    if (message.result != bsi::RX_MESSAGE) {
      told.log = "recv   " + receiveResultName(message.result) + " for " +
                 rtu(received->rtuAddress()) + ", msg id " + std::to_string(received->msgId());
    } else {
      told.log = "recv   " + messageTypeName(received->msgType()) + " from " +
                 rtu(received->rtuAddress()) + ", msg id " + std::to_string(received->msgId()) +
                 ": " + toHex(message.data);
      const auto& data = message.data;
      if (received->msgType() == MSG_RBE && !data.empty()) {
        if (data[0] == standin::sim::RBE_FC_REPORT && data.size() > RBE_REPORT_COUNT) {
          const unsigned count = data[RBE_REPORT_COUNT];
          told.human.push_back("rtu     RBE report from " + rtu(received->rtuAddress()) + ": " +
                               std::to_string(count) + (count == 1 ? " value" : " values"));
        }
      }
    }
  } else if (const auto* happening = std::get_if<standin::sim::Happening>(&entry.what)) {
    const std::string text =
        (happening->rtuAddress != 0
             ? rtuLabel(happening->rtuAddress, happening->rtuName) + " " + happening->text
             : happening->text);
    told.human.push_back("plant   " + text);
    told.log = "plant  " + text;
  } else if (const auto* note = std::get_if<HostNote>(&entry.what)) {
    if (note->human) told.human.push_back("host    " + note->text);
    told.log = "host   " + note->text;
  }
  return told;
}

}  // namespace dedado::tools
