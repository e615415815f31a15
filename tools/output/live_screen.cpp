/*
 * Lays out one frame of the live view as at most `height` strings, each cut to `width` display
 * columns. Each line is a list of spans with a tone. render cuts the spans by UTF-8 code points
 * and wraps a toned span in escape sequences only when colour is on. drawLiveScreen reserves room
 * for the heading, the gate header, the RTU panel and a few event lines, and lets the gate table
 * take the rest. displayWidth counts columns the same way while skipping escape sequences.
 */
#include "output/live_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "text/run_text.h"

namespace dedado::tools {

namespace {

// The events' share of a screen: at least this many lines when there are as many.
constexpr std::size_t EVENT_LINES_AT_LEAST = 4;

enum class Tone { Plain, Heading, Good, Warn, Bad, Dim };

// Plain has no escape, so its text is written bare.
const char* escapeOf(Tone tone) {
  switch (tone) {
    case Tone::Heading:
      return "\x1b[1m";
    case Tone::Good:
      return "\x1b[32m";
    case Tone::Warn:
      return "\x1b[33m";
    case Tone::Bad:
      return "\x1b[1;31m";
    case Tone::Dim:
      return "\x1b[2m";
    case Tone::Plain:
      break;
  }
  return "";
}

struct Span {
  std::string text;
  Tone tone = Tone::Plain;
};
using Line = std::vector<Span>;

// A UTF-8 continuation byte has the bit pattern 10xxxxxx and never starts a code point, so column
// counting skips it.
bool continuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first `columns` code points of `text`, and how many it took.
std::string cut(const std::string& text, std::size_t columns, std::size_t& taken) {
  // Only lead bytes are counted, so a multi-byte character is never split. With columns 2, "aéb"
  // stops before 'b' after three bytes, and taken is 2. Each code point counts as one column.
  std::size_t end = 0;
  taken = 0;
  while (end < text.size()) {
    if (!continuationByte(text[end])) {
      if (taken == columns) break;
      ++taken;
    }
    ++end;
  }
  return text.substr(0, end);
}

std::string render(const Line& line, std::size_t width, bool colour) {
  std::string out;
  std::size_t left = width;
  for (const auto& span : line) {
    // Once the spans have used up the width, the remaining spans are dropped.
    if (left == 0) break;
    std::size_t taken = 0;
    const std::string part = cut(span.text, left, taken);
    left -= taken;
    // An empty part is skipped, so no empty coloured pair is emitted.
    if (part.empty()) continue;
    if (colour && span.tone != Tone::Plain) {
      // Each toned span is reset right after itself, so a colour never spills into the next span
      // or line.
      out += escapeOf(span.tone) + part + "\x1b[0m";
    } else {
      out += part;
    }
  }
  return out;
}

// `text` in a cell `columns` wide: cut, or padded on the right (or the left for numbers).
std::string cell(const std::string& text, std::size_t columns, bool right = false) {
  std::size_t taken = 0;
  std::string fitted = cut(text, columns, taken);
  // taken never exceeds columns, so the padding length cannot underflow: "name" in 6 columns gives
  // "name  ".
  const std::string padding(columns - taken, ' ');
  return right ? padding + fitted : fitted + padding;
}

std::string valueCell(const std::optional<double>& value) {
  return value ? number(*value) : "-";
}

// "69.4 s": a clock time in a narrow cell.
std::string tenths(std::uint64_t milliseconds) {
  char text[32];
  // For example, 1234 ms gives "1.2 s".
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

// The alarm's value and RTU time of day: "1 08:00:12.500"; the date is in the scripts' formats.
std::string alarmCell(const std::optional<HandedValue>& alarm) {
  if (!alarm) return "-";
  std::string when = "untimed";
  if (alarm->time != 0) {
    when = isoStamp(alarm->time, alarm->milliseconds);
    // Keeps the part after the ISO stamp's 'T', the time of day; without a 'T' the whole stamp
    // stays.
    const auto t = when.find('T');
    if (t != std::string::npos) when = when.substr(t + 1);
  }
  return number(alarm->cooked) + " " + when;
}

Tone readTone(const std::string& read) {
  if (read == "failed" || read == "refused") return Tone::Bad;
  if (read == "pending") return Tone::Warn;
  if (read == "waiting") return Tone::Dim;
  return Tone::Plain;
}

// The gate table's columns fit 119 columns, a 120-column terminal less its spare column. "raw" is
// the cell the last read answered, as the RTU has it; "host value" the last value handed over.
Line gateHeader() {
  // These widths must match gateLine's cells one for one, or the header stops lining up with the
  // rows.
  return {{cell("gate", 5, true) + " " + cell("name", 16) + " " + cell("address", 20) + " " +
               cell("RTU", 8) + " " + cell("read", 7) + " " + cell("raw", 9, true) + " " +
               cell("host value", 10, true) + " " + cell("MSD", 6) + " " + cell("MACQ", 4) + " " +
               cell("updated", 7, true) + " alarm, RTU time",
           Tone::Heading}};
}

Line gateLine(const GateRow& row) {
  // The read word is computed once, so the cell and its tone always agree.
  const std::string read = readCell(row);
  return {
      {cell(std::to_string(row.id), 5, true) + " " + cell(row.name, 16) + " " +
       cell(row.address, 20) + " " + cell(rtuCell(row), 8) + " "},
      {cell(read, 7), readTone(read)},
      {" " + cell(valueCell(row.rtuValue), 9, true) + " " +
       cell(valueCell(row.hostValue), 10, true) + " " + cell(msdCell(row.msd), 6) + " " +
       cell(flagsCell(row.flags), 4) + " " +
       cell(row.updatedAt ? tenths(*row.updatedAt) : "-", 7, true) + " "},
      {alarmCell(row.lastAlarm), row.lastAlarm ? Tone::Warn : Tone::Plain},
  };
}

Line rtuHeader() {
  // The seven characters of "RTUs   " match the seven-space indent of rtuLine.
  return {{"RTUs   " + cell("RTU", 14) + " " + cell("state", 24) + " " +
               cell("comm errors", 11, true) + " " + cell("RBE rate", 8, true) + " " +
               cell("RBE reports", 11, true) + " " + cell("last report", 11, true),
           Tone::Heading}};
}

Line rtuLine(const RtuRow& row) {
  const std::string state =
      row.failingSince ? "OFFLINE since " + seconds(*row.failingSince) : "online";
  return {
      {"       " + cell(std::to_string(row.address) + " " + row.name, 14) + " "},
      {cell(state, 24), row.failingSince ? Tone::Bad : Tone::Good},
      {" " + cell(std::to_string(row.commErrors), 11, true) + " " +
       cell(row.rbeRate ? seconds(std::uint64_t{*row.rbeRate} * 100) : "-", 8, true) + " " +
       cell(std::to_string(row.rbeReports), 11, true) + " " +
       cell(row.lastRbeReport ? seconds(*row.lastRbeReport) : "-", 11, true)},
  };
}

Line headingLine(const LiveModel& model) {
  // While the run goes on, the line shows the clock against the run length and the Ctrl-C hint;
  // once the run has ended, it shows the end time in the heading tone and an empty hint span.
  const std::string clock = seconds(model.now) + " of " + seconds(model.end);
  return {{"dedado run", Tone::Heading},
          {"  " + model.heading + "  "},
          {model.ended ? "ended at " + seconds(model.now) : "clock " + clock,
           model.ended ? Tone::Heading : Tone::Plain},
          {model.ended ? "" : "   Ctrl-C ends the run", Tone::Dim}};
}

Line eventLine(const std::string& event) {
  Tone tone = Tone::Plain;
  // The tone comes from the event's text. An alarm marker gives Warn, and a later match on going
  // offline or "failed" overrides it with Bad.
  if (event.find("] alarm ") != std::string::npos) tone = Tone::Warn;
  if (event.find(" goes offline") != std::string::npos ||
      event.find("failed") != std::string::npos) {
    tone = Tone::Bad;
  }
  return {{event, tone}};
}

}  // namespace

// Skips ESC, the bytes before the next letter and the letter itself, and counts one column per
// code point as cut does. A line rendered with colour therefore measures the same as without.
std::size_t displayWidth(const std::string& text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      // A CSI sequence: ESC [ parameters, ended by a letter.
      while (i + 1 < text.size() && !std::isalpha(static_cast<unsigned char>(text[i + 1]))) ++i;
      // This steps onto the closing letter, and the loop's own increment then moves past it.
      ++i;
      continue;
    }
    if (!continuationByte(text[i])) ++columns;
  }
  return columns;
}

std::vector<std::string> drawLiveScreen(const LiveModel& model, std::size_t width,
                                        std::size_t height, bool colour) {
  std::vector<Line> lines;
  lines.push_back(headingLine(model));

  // The RTU panel and the events have their shares; the gate table takes what is left.
  const std::size_t rtusShown = std::min(model.rtus.size(), LIVE_RTU_ROWS);
  const std::size_t rtuLines = 1 + rtusShown + (model.rtus.size() > rtusShown ? 1 : 0);
  const std::size_t eventsWanted = std::min(model.events.size(), EVENT_LINES_AT_LEAST);
  // The third 1 is the "latest events" title. Example: height 30, 3 RTUs within the limit and 10
  // events give rtuLines 4, eventsWanted 4, fixed 11, leaving 19 gate lines.
  const std::size_t fixed = 1 + 1 + rtuLines + 1 + eventsWanted;  // heading, gate header
  std::size_t gateLines = height > fixed ? height - fixed : 0;
  std::size_t gatesShown = std::min(model.gates.size(), gateLines);
  // When not every gate fits, one gate line gives way to the "... and N more" line: 25 gates in 19
  // lines show 18 gates and "7 more".
  if (gatesShown < model.gates.size()) gatesShown = gateLines > 0 ? gateLines - 1 : 0;

  lines.push_back(gateHeader());
  for (std::size_t i = 0; i < gatesShown; ++i) lines.push_back(gateLine(model.gates[i]));
  if (gatesShown < model.gates.size()) {
    lines.push_back({{"  ... and " + std::to_string(model.gates.size() - gatesShown) +
                          " more gates (a taller terminal shows more)",
                      Tone::Dim}});
  }

  lines.push_back(rtuHeader());
  for (std::size_t i = 0; i < rtusShown; ++i) lines.push_back(rtuLine(model.rtus[i]));
  if (rtusShown < model.rtus.size()) {
    std::size_t failing = 0;
    for (std::size_t i = rtusShown; i < model.rtus.size(); ++i) {
      if (model.rtus[i].failingSince) ++failing;
    }
    lines.push_back({{"       ... and " + std::to_string(model.rtus.size() - rtusShown) +
                          " more RTUs, " + std::to_string(failing) + " of them offline",
                      failing > 0 ? Tone::Bad : Tone::Dim}});
  }

  lines.push_back({{"latest events", Tone::Heading}});
  // Events get whatever height is left, which can be more than the four reserved when the gates
  // use less room.
  const std::size_t room = height > lines.size() ? height - lines.size() : 0;
  const std::size_t eventsShown = std::min(model.events.size(), room);
  // Starting at size minus eventsShown keeps the newest events. eventsShown is never more than the
  // size, so the start cannot underflow.
  for (std::size_t i = model.events.size() - eventsShown; i < model.events.size(); ++i) {
    lines.push_back(eventLine(model.events[i]));
  }

  std::vector<std::string> screen;
  for (const auto& line : lines) {
    // If the fixed parts alone overflow a short terminal, the lines past height are dropped from
    // the bottom.
    if (screen.size() == height) break;
    screen.push_back(render(line, width, colour));
  }
  return screen;
}

}  // namespace dedado::tools
