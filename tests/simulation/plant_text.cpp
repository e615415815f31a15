/*
 * Turns a plant into plant-file text: the network and driver sections, each RTU with its nested
 * signals, each gate, each scenario event and each expectation, in the plant's own order. Helpers
 * format the values: quoted strings with escapes, millisecond times as seconds with three
 * decimals, doubles with 17 significant digits, and floats through floatText, which finds the
 * shortest text that reads back to the same bits. Optional fields are written only when set or,
 * for some, when they differ from a default.
 */
#include "plant_text.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "openbsi/malformed.h"

namespace dedado::simulation {

namespace {

using standin::plant::Expectation;
using standin::sim::ScenarioEvent;
using Action = ScenarioEvent::Action;

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string seconds(std::uint64_t milliseconds) {
  char text[32];
  // Example: 1500 gives "1.500" and 42 gives "0.042". The fixed three decimals keep every
  // millisecond exact.
  std::snprintf(text, sizeof text, "%llu.%03llu",
                static_cast<unsigned long long>(milliseconds / 1000),
                static_cast<unsigned long long>(milliseconds % 1000));
  return text;
}

std::string bool_(bool value) {
  return value ? "true" : "false";
}

std::string doubleText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  std::string out = text;
  // A text with no point, exponent or 'n' (as in nan or inf) gets ".0", so 3 is written as "3.0"
  // and reads as a number with a fraction.
  if (out.find_first_of(".en") == std::string::npos) out += ".0";
  return out;
}

const char* actionName(Action action) {
  switch (action) {
    case Action::SetValue:
      return "set";
    case Action::SetBits:
      return "bits";
    case Action::Alarm:
      return "alarm";
    case Action::Offline:
      return "offline";
    case Action::Online:
      return "online";
    case Action::LoseReplies:
      return "lose_replies";
    case Action::DatabaseChange:
      return "database_change";
    case Action::Reinit:
      return "reinit";
    case Action::Rer:
      return "rer";
    case Action::Shutdown:
      return "shutdown";
    case Action::Write:
      return "write";
    case Action::Restart:
      return "restart";
    case Action::Malformed:
      return "malformed";
    case Action::ReceiveFailures:
      return "receive_failures";
    case Action::SendFailures:
      return "send_failures";
  }
  // Reached only for a value outside the listed actions.
  return "?";
}

std::string bitLetters(const standin::sim::Signal& signal) {
  std::string letters;
  // Letters always come in the order M, A, C, Q; an empty result means no bit is set and the key
  // is left out.
  if (signal.m) letters += 'M';
  if (signal.a) letters += 'A';
  if (signal.c) letters += 'C';
  if (signal.q) letters += 'Q';
  return letters;
}

void writeEvent(std::ostringstream& out, const ScenarioEvent& event) {
  out << "\n[[event]]\nat = " << seconds(event.at) << "\naction = \"" << actionName(event.action)
      << "\"\n";
  // These actions concern the whole network or a gate rather than one RTU, so no rtu key is
  // written for them.
  const bool network = event.action == Action::Shutdown || event.action == Action::Write ||
                       event.action == Action::ReceiveFailures ||
                       event.action == Action::SendFailures;
  if (!network) out << "rtu = " << quoted(event.rtu) << "\n";
  if (!event.signal.empty()) out << "signal = " << quoted(event.signal) << "\n";
  switch (event.action) {
    case Action::SetValue:
      out << "value = " << floatText(event.value) << "\n";
      break;
    case Action::SetBits:
      out << "bits = " << quoted(event.bits) << "\n";
      break;
    case Action::LoseReplies:
    case Action::Rer:
      out << "count = " << event.count << "\n";
      break;
    case Action::Write:
      out << "gate = " << event.gate << "\nvalue = " << floatText(event.value) << "\n";
      break;
    case Action::Malformed:
      out << "kind = " << quoted(event.kind) << "\ngate = " << event.gate << "\n";
      break;
    case Action::ReceiveFailures:
    case Action::SendFailures:
      out << "count = " << event.count << "\ncode = " << event.code << "\n";
      break;
    default:
      break;
  }
}

const char* kindName(Expectation::Kind kind) {
  switch (kind) {
    case Expectation::Kind::Write:
      return "write";
    case Expectation::Kind::Read:
      return "read";
    case Expectation::Kind::Outage:
      return "outage";
    case Expectation::Kind::Alarm:
      return "alarm";
    case Expectation::Kind::Rbe:
      return "rbe";
    case Expectation::Kind::Relearn:
      return "relearn";
  }
  return "?";
}

void writeExpectation(std::ostringstream& out, const Expectation& expect) {
  out << "\n[[expect]]\nkind = \"" << kindName(expect.kind) << "\"\n";
  if (expect.gate) out << "gate = " << *expect.gate << "\n";
  if (!expect.rtu.empty()) out << "rtu = " << quoted(expect.rtu) << "\n";
  if (expect.at) out << "at = " << seconds(*expect.at) << "\n";
  // Zero means unset for `after`, and `count` is written only when it is not 1.
  if (expect.after > 0) out << "after = " << seconds(expect.after) << "\n";
  if (expect.by) out << "by = " << seconds(*expect.by) << "\n";
  if (expect.result) {
    static const char* writes[] = {"done", "refused", "failed"};
    static const char* reads[] = {"done", "pending", "failed"};
    // The stored result indexes a word table: 0 is done and 2 is failed, while 1 is refused for
    // write expectations and pending for every other kind.
    const auto index = static_cast<std::size_t>(*expect.result);
    out << "result = \"" << (expect.kind == Expectation::Kind::Write ? writes[index] : reads[index])
        << "\"\n";
  }
  if (expect.value) out << "value = " << doubleText(*expect.value) << "\n";
  if (expect.hostValue) out << "host_value = " << doubleText(*expect.hostValue) << "\n";
  if (expect.flags) out << "flags = " << quoted(*expect.flags) << "\n";
  if (expect.count != 1) out << "count = " << expect.count << "\n";
  if (expect.never) out << "never = true\n";
  if (!expect.note.empty()) out << "note = " << quoted(expect.note) << "\n";
}

}  // namespace

std::string floatText(float value) {
  // Tries 6 to 9 significant digits and keeps the first text that, parsed as a double and narrowed
  // to float, has the same bits. Example: 16777216.0f gives "1.67772e+07" at 6 digits and
  // "1.677722e+07" at 7, both reading back to other floats. At 8 digits it gives "16777216", which
  // matches and is written as "16777216.0".
  for (const int digits : {6, 7, 8, 9}) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    const auto back = static_cast<float>(std::strtod(text, nullptr));
    if (std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(value)) {
      std::string out = text;
      if (out.find_first_of(".en") == std::string::npos) out += ".0";
      return out;
    }
  }
  // Used only when no width from 6 to 9 reproduces the bits.
  return doubleText(static_cast<double>(value));  // the float's exact value
}

std::string plantText(const standin::plant::Plant& plant, const std::string& heading) {
  std::ostringstream out;
  if (!heading.empty()) {
    std::istringstream lines(heading);
    // Each heading line becomes a comment line, and a blank line separates the heading from the
    // first section.
    for (std::string line; std::getline(lines, line);) out << "# " << line << "\n";
    out << "\n";
  }
  const auto& t = plant.timing;
  char start[32];
  std::snprintf(start, sizeof start, "%04d-%02d-%02dT%02d:%02d:%02d", plant.startTime.year,
                plant.startTime.month, plant.startTime.day, plant.startTime.hour,
                plant.startTime.minute, plant.startTime.second);
  out << "[network]\nlatency_ms = " << t.replyLatency << "\ntimeout_ms = " << t.timeout
      << "\ntime_sync_ms = " << t.timeSyncDelay << "\n";
  if (t.returnBuffers) out << "return_buffers = " << *t.returnBuffers << "\n";
  out << "start_time = " << start << "\nnet_file_version = " << plant.netFileVersion << "\n";

  out << "\n[driver]\n";
  // A literal file text replaces the alarms, rbe and rbe_rate keys entirely.
  if (plant.driver.fileText) {
    out << "file_text = " << quoted(*plant.driver.fileText) << "\n";
  } else {
    out << "alarms = " << bool_(plant.driver.alarms) << "\nrbe = " << bool_(plant.driver.rbe)
        << "\n";
    if (plant.driver.rbeRateSeconds) out << "rbe_rate = " << *plant.driver.rbeRateSeconds << "\n";
  }

  for (const auto& rtu : plant.rtus) {
    // rbe_rate is written as the stored rate divided by ten.
    out << "\n[[rtu]]\nname = " << quoted(rtu.name) << "\naddress = " << rtu.address
        << "\ndb_version = " << rtu.dbVersion << "\nrbe = " << bool_(rtu.options.rbeRunning)
        << "\nrbe_rate = " << rtu.options.rbeRate / 10
        << "\nrbe_names = " << bool_(rtu.options.rbeNames)
        << "\nalarm_status = " << bool_(rtu.options.alarmStatus)
        << "\nalarm_untimed = " << bool_(rtu.options.alarmUntimed) << "\n";
    for (const auto& signal : rtu.signals) {
      // Analog values go through floatText; logical signals write on() as true or false.
      out << "\n  [[rtu.signal]]\n  name = " << quoted(signal.name) << "\n  msd = " << signal.msd
          << "\n  type = \"" << (signal.analog ? "analog" : "logical")
          << "\"\n  value = " << (signal.analog ? floatText(signal.value) : bool_(signal.on()))
          << "\n";
      if (const auto bits = bitLetters(signal); !bits.empty()) {
        out << "  bits = " << quoted(bits) << "\n";
      }
      if (signal.readOnly) out << "  read_only = true\n";
      if (signal.inhibited) out << "  inhibited = true\n";
      if (signal.lowLimit) out << "  low = " << floatText(*signal.lowLimit) << "\n";
      if (signal.highLimit) out << "  high = " << floatText(*signal.highLimit) << "\n";
      if (signal.alarmOnChange) out << "  alarm = true\n";
    }
  }

  for (const auto& gate : plant.gates) {
    out << "\n[[gate]]\nid = " << gate.id << "\nname = " << quoted(gate.name)
        << "\naddress = " << quoted(gate.address) << "\ntype = \""
        << (gate.type == 3 ? "analog" : "logical") << "\"\n";
    // Scale 1 and offset 0 are left out.
    if (gate.scale != 1.0) out << "scale = " << doubleText(gate.scale) << "\n";
    if (gate.offset != 0.0) out << "offset = " << doubleText(gate.offset) << "\n";
  }

  for (const auto& event : plant.scenario) writeEvent(out, event);
  for (const auto& expect : plant.expectations) writeExpectation(out, expect);
  return out.str();
}

}  // namespace dedado::simulation
