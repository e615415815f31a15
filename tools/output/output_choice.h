#pragma once
// Which output a run is told through, as the command line and the terminal decide it.

namespace dedado::tools {

// How a run is shown: live, a table redrawn in place (on a terminal), or as lines; auto picks
// live when standard output is a terminal.
enum class RunView { Auto, Live, Lines };
// What a run prints: text for people, JSON lines or the gate table as CSV for scripts.
enum class RunFormat { Text, Json, Csv };

struct OutputChoice {
  RunView view = RunView::Auto;
  RunFormat format = RunFormat::Text;
  // Where the output goes, as the process found it: whether standard output is a terminal that
  // follows escape sequences, and whether NO_COLOR asks for no colour.
  bool outputIsTerminal = false;
  bool noColor = false;
};

// Whether the run is shown live: a text run on a terminal, or asked for.
bool showsLive(const OutputChoice& choice);

}  // namespace dedado::tools
