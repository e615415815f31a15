#pragma once
// The run as lines for people: the heading, the timeline with repeats folded, the gates as the
// host last read them, the summary and the verdict.

#include <ostream>

#include "story/run_output.h"
#include "story/timeline.h"

namespace dedado::tools {

class TextLinesOutput final : public RunOutput {
 public:
  TextLinesOutput(std::ostream& out, std::ostream& errors)
      : out_(out), errors_(errors), timeline_(out) {}

  void heading(const RunHeading& heading) override;
  void event(const StoryEvent& event) override;
  void tick(const StoryTick& tick) override;
  void end(const RunEnd& end) override;

 private:
  std::ostream& out_;
  std::ostream& errors_;
  Timeline timeline_;
  std::uint64_t toldUpTo_ = 0;
};

// The timeline's line of an event: its category in a column of its own, then its text.
std::string timelineText(const StoryEvent& event);

// The final table shows at most this many gates (the full log has them all).
inline constexpr std::size_t FINAL_TABLE_ROWS = 100;

}  // namespace dedado::tools
