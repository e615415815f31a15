#pragma once
// The live view's screen as a pure function of the run's state: the gate table, the RTU panel and
// the latest events, fitted to the terminal's width (cut, never wrapped) and height, with colour
// or without. Drawing it on a terminal is live_view's job; this part is testable as text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "output/gate_rows.h"

namespace dedado::tools {

// The RTU panel shows this many RTUs at most, and how many more there are (and how many of them
// are offline); the gate table takes what the panels leave of the screen.
inline constexpr std::size_t LIVE_RTU_ROWS = 8;

struct LiveModel {
  std::string heading;  // what runs: the plant and its size
  std::uint64_t now = 0;
  std::uint64_t end = 0;  // the run length
  bool ended = false;
  std::vector<GateRow> gates;
  std::vector<RtuRow> rtus;
  std::vector<std::string> events;  // the latest last, each with its clock stamp
};

// The screen's lines, at most `height`, each at most `width` columns wide (escape sequences take
// no column). With `colour`, headings are bold, failures red and waits yellow; without it the
// lines hold no escape sequence at all.
std::vector<std::string> drawLiveScreen(const LiveModel& model, std::size_t width,
                                        std::size_t height, bool colour);

// How many columns `text` takes on a terminal: its code points, escape sequences left out.
std::size_t displayWidth(const std::string& text);

}  // namespace dedado::tools
