#pragma once
// The report's page: one HTML file that needs nothing beside it. Its charts are SVG written here
// (no charting library, nothing to fetch); a small script of its own adds the value under the
// pointer, the timeline's search and, for printing, opens the gates' groups.

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "output/report_series.h"
#include "story/run_output.h"

namespace dedado::tools {

struct GateSeries {
  Trend trend;
  Marks marks;
  bool readBefore = false;  // a read of the gate has answered before
};

// The timeline as the text output folds it, its first and last lines kept; the lines between are
// counted (the text output and the full log have them all).
struct TimelineLines {
  static constexpr std::size_t KEPT_AT_EACH_END = 5000;
  std::vector<std::string> head;
  std::deque<std::string> tail;
  std::uint64_t leftOut = 0;

  void add(std::string line);
};

struct ReportContent {
  const RunHeading* heading = nullptr;  // none when the module never loaded
  const RunEnd& end;
  const std::map<std::int32_t, GateSeries>& gates;
  const std::map<std::uint16_t, Bands>& rtus;
  const TimelineLines& timeline;
};

void writeReportPage(std::ostream& out, const ReportContent& content);

}  // namespace dedado::tools
