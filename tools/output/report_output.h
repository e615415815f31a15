#pragma once
// The report (--report FILE.html): the run as one self-contained page, beside whatever output
// the run is shown in. It gathers as the run goes what the page draws (each gate's values and
// marks, each RTU's failing times, the folded timeline), thinned so that it does not grow with the
// run's length, and writes the page once, at the end: also for a run cut short, and for one that
// could not be made.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>

#include "output/report_page.h"
#include "output/report_series.h"
#include "story/run_output.h"
#include "story/timeline.h"

namespace dedado::tools {

class ReportOutput final : public RunOutput {
 public:
  explicit ReportOutput(std::ostream& out) : out_(out), timeline_(timelineText_) {}

  void heading(const RunHeading& heading) override;
  void event(const StoryEvent& event) override;
  void tick(const StoryTick& tick) override;
  void end(const RunEnd& end) override;

 private:
  GateSeries& series(std::int32_t gate);
  void sawOutages(const RunFacts& facts);
  void takeTimeline();

  std::ostream& out_;
  std::optional<RunHeading> heading_;
  Columns columns_;      // of each gate's chart
  Columns bandColumns_;  // of each RTU's failing times
  std::map<std::int32_t, GateSeries> gates_;
  std::map<std::uint16_t, Bands> rtus_;
  std::ostringstream timelineText_;
  Timeline timeline_;
  TimelineLines lines_;
  std::uint64_t toldUpTo_ = 0;
};

}  // namespace dedado::tools
