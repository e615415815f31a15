#pragma once
// `dedado run`: the main job. The module runs against a simulated plant as a SCADA host runs it:
// started, every gate compiled, read at the scan rate, the plant's scenario played (the host's
// writes by the host, the rest by the simulated network); the run tells what happened, a summary
// and a verdict on the plant's expectations through the output chosen for it.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "output/output_choice.h"
#include "text/exit_codes.h"

namespace dedado::tools {

// A write added on the command line: `--write GATE=VALUE[@SECONDS]`, the gate by id or name.
struct AdHocWrite {
  std::string text;  // as given, to name it in messages
  std::string gate;  // an id or a gate's name
  double value = 0.0;
  // Clock milliseconds; by default 1 s, when the host has started the driver and compiled the
  // gates.
  std::uint64_t at = 1000;
};

// Reads "GATE=VALUE[@SECONDS]"; nothing and `why` when it is not of that form.
std::optional<AdHocWrite> parseAdHocWrite(const std::string& text, std::string& why);

struct RunOptions {
  std::string modulePath;
  std::string plantPath;
  std::optional<std::string> directory;  // none: a fresh directory of the run's own
  bool fresh = false;                    // remove the driver's files from `directory` first
  bool virtualTime = false;              // the test clock instead of real time
  std::optional<double> seconds;         // how long to run; default: the scenario and 10 s more
  bool untilDecided = false;             // end after the scan at which every expectation is decided
  std::vector<AdHocWrite> writes;        // played as the scenario's writes are
  std::uint32_t scanMilliseconds = 1000;
  bool trace = false;                     // the driver's detail lines in the timeline too
  std::optional<std::string> logPath;     // every line, unfolded, with every message in hex
  std::optional<std::string> reportPath;  // the run as one HTML page
  RunView view = RunView::Auto;
  RunFormat format = RunFormat::Text;
  // Where the output goes, as the process found it: whether standard output is a terminal that
  // follows escape sequences, and whether NO_COLOR asks for no colour.
  bool outputIsTerminal = false;
  bool noColor = false;
};

// Runs the driver module against the simulated plant as a host would; returns the exit code.
int runPlant(const RunOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace dedado::tools
