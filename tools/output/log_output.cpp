/*
 * Writes the run as plain lines: heading lines, each event's log text after its clock stamp, and
 * at the end all gates, the summary and the verdict. Ticks print nothing.
 */
#include "output/log_output.h"

#include "output/text_blocks.h"
#include "text/run_text.h"

namespace dedado::tools {

void LogOutput::heading(const RunHeading& heading) {
  for (const auto& line : headingLines(heading)) out_ << line << "\n";
}

void LogOutput::event(const StoryEvent& event) {
  out_ << clockStamp(event.at) << ' ' << event.logText << '\n';
}

void LogOutput::tick(const StoryTick& /*tick*/) {}

void LogOutput::end(const RunEnd& end) {
  // Only a run that ran has facts to print; any other end writes nothing.
  if (end.made != RunEnd::Made::Ran) return;
  printGates(out_, *end.facts, end.facts->gates().size());
  printSummary(out_, *end.facts);
  printVerdict(out_, end.judgements);
  out_.flush();
}

}  // namespace dedado::tools
