/*
 * Prints a run for people as it goes: the heading once, then each shown event as a timeline line.
 * At the end come the gate table, summary and verdict from the shared text blocks.
 */
#include "output/text_lines_output.h"

#include "output/text_blocks.h"

namespace dedado::tools {

namespace {
constexpr std::size_t CATEGORY_COLUMN = 8;
}  // namespace

std::string timelineText(const StoryEvent& event) {
  // Categories shorter than eight characters are padded to column eight, and longer ones get one
  // space: "value" takes three spaces.
  const std::size_t pad =
      event.category.size() < CATEGORY_COLUMN ? CATEGORY_COLUMN - event.category.size() : 1;
  return event.category + std::string(pad, ' ') + event.text;
}

void TextLinesOutput::heading(const RunHeading& heading) {
  for (const auto& line : headingLines(heading)) out_ << line << "\n";
  out_ << "\n";
}

void TextLinesOutput::event(const StoryEvent& event) {
  if (event.shown()) timeline_.show(event.at, timelineText(event));
}

void TextLinesOutput::tick(const StoryTick& tick) {
  toldUpTo_ = tick.toldUpTo;
  timeline_.closeQuietFolds(tick.toldUpTo);
  out_.flush();
}

void TextLinesOutput::end(const RunEnd& end) {
  // Open folds are closed first, so their repeats are told ahead of any end block or fault line.
  timeline_.closeAllFolds(toldUpTo_);
  switch (end.made) {
    case RunEnd::Made::NotLoaded:
      errors_ << "dedado: " << end.fault.value_or("the run could not be made") << "\n";
      return;
    case RunEnd::Made::NotStarted:
      out_ << "dedado: " << end.fault.value_or("the driver did not start") << "\n";
      return;
    case RunEnd::Made::Ran:
      break;
  }
  if (end.fault) out_ << "dedado: " << *end.fault << "\n";
  printGates(out_, *end.facts, FINAL_TABLE_ROWS);
  printSummary(out_, *end.facts);
  printVerdict(out_, end.judgements);
  if (end.interrupted) out_ << *end.interrupted << "\n";
  out_.flush();
}

}  // namespace dedado::tools
