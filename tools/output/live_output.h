#pragma once
// The run live, for a terminal: the heading, then a screen of the gates, the RTUs and the latest
// events redrawn in place a few times a second; when the run ends, the last screen stays and the
// summary and the verdict follow below it.

#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "output/live_view.h"
#include "story/run_output.h"
#include "story/timeline.h"

namespace dedado::tools {

class LiveOutput final : public RunOutput {
 public:
  LiveOutput(std::ostream& out, std::ostream& errors, bool colour, LiveView::SizeSource size)
      : out_(out), errors_(errors), view_(out, colour, std::move(size)), timeline_(events_) {}

  void heading(const RunHeading& heading) override;
  void event(const StoryEvent& event) override;
  void tick(const StoryTick& tick) override;
  void end(const RunEnd& end) override;

 private:
  LiveModel model(const RunFacts& facts, bool ended) const;
  void passEvents();

  std::ostream& out_;
  std::ostream& errors_;
  LiveView view_;
  std::ostringstream events_;  // the timeline's lines, for the screen's latest events
  Timeline timeline_;
  std::string title_;
  std::uint64_t now_ = 0;
  std::uint64_t runLength_ = 0;
  std::uint64_t toldUpTo_ = 0;
};

}  // namespace dedado::tools
