#pragma once
// The full log (--log FILE): the heading, every moment of the run unfolded (the driver's log lines
// as it wrote them, every value handed over, every message sent and received in hex), every gate,
// the summary and the verdict.

#include <ostream>

#include "story/run_output.h"

namespace dedado::tools {

class LogOutput final : public RunOutput {
 public:
  explicit LogOutput(std::ostream& out) : out_(out) {}

  void heading(const RunHeading& heading) override;
  void event(const StoryEvent& event) override;
  void tick(const StoryTick& tick) override;
  void end(const RunEnd& end) override;

 private:
  std::ostream& out_;
};

}  // namespace dedado::tools
