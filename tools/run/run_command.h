#pragma once
// `dedado run`: the main job. The module runs against a simulated plant as a SCADA host runs it:
// started, every gate compiled, read at the scan rate, the plant's scenario played (the host's
// writes by the host, the rest by the simulated network); the run prints a timeline of what
// happened, a summary and a verdict on the plant's expectations.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "text/exit_codes.h"

namespace dedado::tools {

// How a run is shown: live, a table redrawn in place (on a terminal), or as lines; auto picks
// live when standard output is a terminal.
enum class RunView { Auto, Live, Lines };
// What a run prints: text for people, JSON lines or the gate table as CSV for scripts.
enum class RunFormat { Text, Json, Csv };

struct RunOptions {
  std::string modulePath;
  std::string plantPath;
  std::optional<std::string> directory;  // none: a fresh directory of the run's own
  bool fresh = false;                    // remove the driver's files from `directory` first
  bool virtualTime = false;              // the test clock instead of real time
  std::optional<double> seconds;         // how long to run; default: the scenario and 10 s more
  std::uint32_t scanMilliseconds = 1000;
  bool trace = false;                  // the driver's detail lines in the timeline too
  std::optional<std::string> logPath;  // every line, unfolded, with every message in hex
  RunView view = RunView::Auto;
  RunFormat format = RunFormat::Text;
  // Where the output goes, as the process found it: whether standard output is a terminal that
  // follows escape sequences, and whether NO_COLOR asks for no colour.
  bool outputIsTerminal = false;
  bool noColor = false;
};

// Whether the run is shown live: a text run on a terminal, or asked for.
bool showsLive(const RunOptions& options);

// Runs the driver module against the simulated plant as a host would; returns the exit code.
int runPlant(const RunOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
