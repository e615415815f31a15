/*
 * Drives the live terminal view. The heading is printed once as plain lines. Events go through a
 * Timeline into an in-memory stream, and each tick hands those lines to the LiveView and redraws
 * it when a redraw is due. At the end the folds are closed, a final screen is drawn, and the
 * summary and verdict are printed below it.
 */
#include "output/live_output.h"

#include "output/gate_rows.h"
#include "output/text_blocks.h"
#include "output/text_lines_output.h"

namespace dedado::tools {

void LiveOutput::heading(const RunHeading& heading) {
  for (const auto& line : headingLines(heading)) out_ << line << "\n";
  out_ << "\n";
  title_ = "plant " + heading.plant + ": " + std::to_string(heading.rtus) + " RTUs, " +
           std::to_string(heading.gates) + " gates";
  runLength_ = heading.runLength;
}

void LiveOutput::event(const StoryEvent& event) {
  if (event.shown()) timeline_.show(event.at, timelineText(event));
}

// Moves everything the timeline wrote since the last call into the view, then empties the stream
// so no line is passed twice.
void LiveOutput::passEvents() {
  view_.addEvents(events_.str());
  events_.str({});
}

LiveModel LiveOutput::model(const RunFacts& facts, bool ended) const {
  LiveModel model;
  model.heading = title_;
  model.now = now_;
  model.end = runLength_;
  model.ended = ended;
  model.gates = gateRows(facts);
  model.rtus = rtuRows(facts);
  return model;
}

void LiveOutput::tick(const StoryTick& tick) {
  now_ = tick.now;
  toldUpTo_ = tick.toldUpTo;
  // Folds that have gone quiet up to toldUpTo are closed first, so their lines reach the view on
  // this same tick.
  timeline_.closeQuietFolds(tick.toldUpTo);
  passEvents();
  if (view_.due()) view_.draw(model(tick.facts, false));
}

void LiveOutput::end(const RunEnd& end) {
  // Every open fold is closed and passed on before any early return, so the view still receives
  // the last timeline lines.
  timeline_.closeAllFolds(toldUpTo_);
  passEvents();
  switch (end.made) {
    case RunEnd::Made::NotLoaded:
      // A run that was not loaded reports on the error stream and one whose driver did not start
      // reports on the output; both return before the final screen, the summary and the verdict.
      errors_ << "dedado: " << end.fault.value_or("the run could not be made") << "\n";
      return;
    case RunEnd::Made::NotStarted:
      out_ << "dedado: " << end.fault.value_or("the driver did not start") << "\n";
      return;
    case RunEnd::Made::Ran:
      break;
  }
  // Nothing may come between two screens: the next is drawn over the last by counting lines.
  view_.finish(model(*end.facts, true));
  if (end.fault) out_ << "dedado: " << *end.fault << "\n";
  printSummary(out_, *end.facts);
  printVerdict(out_, end.judgements);
  if (end.interrupted) out_ << *end.interrupted << "\n";
  out_.flush();
}

}  // namespace dedado::tools
