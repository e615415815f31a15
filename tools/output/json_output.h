#pragma once
// The run as JSON lines for scripts: one object a line, the run first ("type": "run"), then each
// event of the timeline ("type": "event", never folded, with its facts in fields as well as its
// text), then the summary with the verdict ("type": "summary"). A run that could not be made
// still gives one object, the summary, saying why. The README lists the fields.

#include <ostream>
#include <string>

#include "story/run_output.h"

namespace dedado::tools {

class JsonOutput final : public RunOutput {
 public:
  JsonOutput(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

  void heading(const RunHeading& heading) override;
  void event(const StoryEvent& event) override;
  void tick(const StoryTick& tick) override;
  void end(const RunEnd& end) override;

 private:
  std::ostream& out_;
  std::ostream& errors_;
};

std::string jsonRunLine(const RunHeading& heading);
std::string jsonEventLine(const StoryEvent& event);
std::string jsonSummaryLine(const RunEnd& end);

}  // namespace dedado::tools
