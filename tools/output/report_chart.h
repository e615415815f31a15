#pragma once
// The report's charts as SVG: a gate's trend as a step line with its marks and its RTU's failing
// times, an RTU's failing times as bands, and the time axis above them. Every chart spans the run
// on the same width, so that charts one under the other line up in time.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "output/report_series.h"

namespace dedado::tools {

inline constexpr int CHART_WIDTH = 960;

// The run's time: the span every chart covers, and when the run ended (a step line ends there).
struct ChartTime {
  std::uint64_t span = 1;
  std::uint64_t endedAt = 0;
};

// A gate's trend: `points` in time order, its marks, and the failing times of its RTU. `plain`:
// a gate of a plain signal (the class "trend plain"), else of another kind that got values.
void writeTrend(std::ostream& out, std::int32_t gate, bool plain,
                const std::vector<TrendPoint>& points, const std::vector<Mark>& marks,
                const std::vector<Band>& bands, const ChartTime& time);
// The gate's marks alone, for a gate with no values to draw.
void writeMarksOnly(std::ostream& out, std::int32_t gate, const std::vector<Mark>& marks,
                    const std::vector<Band>& bands, const ChartTime& time);
// An RTU's failing times as bands on the run's time.
void writeBands(std::ostream& out, std::uint16_t rtu, const std::vector<Band>& bands,
                const ChartTime& time);
void writeTimeAxis(std::ostream& out, const ChartTime& time);

// "failing from 20.184 s to 35.184 s (15 s), 60 communication errors", or that it was still
// failing when the run ended.
std::string bandText(const Band& band, std::uint64_t endedAt);

}  // namespace dedado::tools
