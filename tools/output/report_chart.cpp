/*
 * Writes the report's charts as SVG text straight to a stream. Each chart is a div.chart with a y
 * column and an svg started by openSvg. Every x goes through xOf, which maps 0..span onto
 * 0..CHART_WIDTH, so that charts drawn one under another share one time scale. A trend's y values
 * come from a Range over its points' finite host values. Outage rects are written first, then the
 * step line, then the marks, so the marks paint over the rest.
 */
#include "output/report_chart.h"

#include <algorithm>
#include <cmath>

#include "text/html_text.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// Values map between TREND_TOP and TREND_BOTTOM inside TREND_HEIGHT. This leaves room above for
// alarm triangles and below for refusal and tick marks.
constexpr int TREND_HEIGHT = 64;
constexpr int TREND_TOP = 8;
constexpr int TREND_BOTTOM = 56;
constexpr int BAND_HEIGHT = 18;
constexpr int AXIS_HEIGHT = 20;

// A time past the span clamps to the right edge, and a zero span counts as 1, so the division
// never sees zero. Example: span 60000 and at 15000 give 15000 × 960 / 60000 = 240.
long xOf(std::uint64_t at, const ChartTime& time) {
  const double x = static_cast<double>(std::min(at, time.span)) * CHART_WIDTH /
                   static_cast<double>(std::max<std::uint64_t>(time.span, 1));
  return std::lround(x);
}

// The host values' range, over the finite ones.
struct Range {
  double low = 0.0;
  double high = 0.0;
  bool any = false;

  // SVG y grows downward, so higher values get smaller y. Example: low 0, high 10 and value 5 give
  // 56 - 5 × 48 / 10 = 32. A flat range draws at mid-height, 32. A non-finite value, or a range
  // with no values, falls to the bottom.
  [[nodiscard]] long yOf(double value) const {
    if (!std::isfinite(value) || !any) return TREND_BOTTOM;
    if (high == low) return (TREND_TOP + TREND_BOTTOM) / 2;
    return std::lround(TREND_BOTTOM - (value - low) * (TREND_BOTTOM - TREND_TOP) / (high - low));
  }
};

// The first finite value sets both ends; NaN and infinities are skipped, so they never widen the
// range.
Range rangeOf(const std::vector<TrendPoint>& points) {
  Range range;
  for (const TrendPoint& point : points) {
    if (!std::isfinite(point.host)) continue;
    if (!range.any) {
      range = {point.host, point.host, true};
      continue;
    }
    range.low = std::min(range.low, point.host);
    range.high = std::max(range.high, point.host);
  }
  return range;
}

std::string markText(const Mark& mark) {
  std::string text = mark.text;
  // Example: more 3 appends "(and 3 more like it close by; the timeline has them)" to the mark's
  // own text.
  if (mark.more > 0) {
    text += " (and " + std::to_string(mark.more) + " more like it close by; the timeline has them)";
  }
  return text;
}

// The path's classes are mk, its kind and its state, which the stylesheet colours. The kind alone
// picks the shape and its place.
void writeMark(std::ostream& out, const Mark& mark, const Range& range, const ChartTime& time) {
  const long x = xOf(mark.at, time);
  out << "<path class=\"mk " << html(mark.kind);
  if (!mark.state.empty()) out << ' ' << html(mark.state);
  out << "\" data-at-ms=\"" << mark.at << "\"";
  if (!mark.state.empty()) out << " data-state=\"" << html(mark.state) << "\"";
  out << " d=\"";
  // An upward triangle whose apex sits 7 units above the value's y, or near the top for a mark
  // with no value.
  if (mark.kind == "alarm") {
    const long y = mark.value ? range.yOf(*mark.value) : TREND_TOP;
    out << 'M' << x << ' ' << y - 7 << "l5 9h-10z";
  } else if (mark.kind == "rbe") {
    const long y = mark.value ? range.yOf(*mark.value) : TREND_TOP;
    out << 'M' << x - 3 << ' ' << y << "a3 3 0 1 0 6 0a3 3 0 1 0-6 0";
  } else if (mark.kind == "write") {
    // A diamond on the top edge, at the same height whatever the value.
    out << 'M' << x << " 0l4 4-4 4-4-4z";
  } else if (mark.kind == "refusal") {
    // An X near the bottom edge.
    out << 'M' << x - 3 << ' ' << TREND_HEIGHT - 7 << "l6 6m0-6l-6 6";
  } else {
    // Every other kind is a vertical tick 10 units high, standing on the bottom edge.
    out << 'M' << x << ' ' << TREND_HEIGHT - 10 << "v10";
  }
  out << "\"><title>" << html(markText(mark)) << "</title></path>";
}

// Each band becomes one rect at least 1 unit wide, so even a very short outage stays visible. A
// band with no end is drawn to the run's end, and its data-until-ms is left empty.
void writeOutages(std::ostream& out, const std::vector<Band>& bands, const ChartTime& time,
                  int height, const char* type) {
  for (const Band& band : bands) {
    const long from = xOf(band.from, time);
    const long until = xOf(band.until.value_or(time.endedAt), time);
    out << "<rect class=\"" << type << "\" x=\"" << from << "\" y=\"0\" width=\""
        << std::max(until - from, 1L) << "\" height=\"" << height << "\" data-from-ms=\""
        << band.from << "\" data-until-ms=\"";
    if (band.until) out << *band.until;
    out << "\"><title>" << html(bandText(band, time.endedAt)) << "</title></rect>";
  }
}

// Leaves the start tag open; each caller adds its data attributes and writes the closing '>'.
void openSvg(std::ostream& out, const std::string& classes, int height) {
  out << "<svg class=\"" << classes << "\" viewBox=\"0 0 " << CHART_WIDTH << ' ' << height
      << "\" width=\"" << CHART_WIDTH << "\" height=\"" << height << "\"";
}

}  // namespace

// An open band counts up to endedAt, and shows 0 when endedAt is not after its start, so the
// unsigned subtraction cannot wrap. The outages clause appears only when band.outages is above 1.
std::string bandText(const Band& band, std::uint64_t endedAt) {
  std::string text = "failing from " + seconds(band.from);
  if (band.until) {
    text += " to " + seconds(*band.until) + " (" + seconds(*band.until - band.from) + ")";
  } else {
    text += ", still failing when the run ended (" +
            seconds(endedAt > band.from ? endedAt - band.from : 0) + " so far)";
  }
  text +=
      ", " + std::to_string(band.errors) + " communication error" + (band.errors == 1 ? "" : "s");
  if (band.outages > 1) text += ", " + std::to_string(band.outages) + " outages close together";
  return text;
}

void writeTrend(std::ostream& out, std::int32_t gate, bool plain,
                const std::vector<TrendPoint>& points, const std::vector<Mark>& marks,
                const std::vector<Band>& bands, const ChartTime& time) {
  const Range range = rangeOf(points);
  // The y column labels the top with the range's high and the bottom with its low, or '-' for both
  // when no value is finite.
  out << "<div class=\"chart\"><div class=\"y\"><span>"
      << (range.any ? html(number(range.high)) : "-") << "</span><span>"
      << (range.any ? html(number(range.low)) : "-") << "</span></div>";
  openSvg(out, plain ? "trend plain" : "trend other", TREND_HEIGHT);
  // The values for the one under the pointer: times, host values, raw values (empty: none).
  out << " data-gate=\"" << gate << "\" data-span=\"" << time.span << "\" data-points=\""
      << points.size() << "\" data-t=\"";
  // The three lists each hold one field per point, which is what the page script checks; a point
  // without a raw value leaves its data-r field empty.
  for (std::size_t i = 0; i < points.size(); ++i) out << (i > 0 ? "," : "") << points[i].at;
  out << "\" data-h=\"";
  for (std::size_t i = 0; i < points.size(); ++i)
    out << (i > 0 ? "," : "") << exactNumber(points[i].host);
  out << "\" data-r=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    out << (i > 0 ? "," : "");
    if (points[i].raw) out << floatNumber(*points[i].raw);
  }
  out << "\">";
  writeOutages(out, bands, time, TREND_HEIGHT, "outage");
  // Each value is held until the next point's time. H moves right at the old level, and V is
  // written only when the level changes, so equal values run on as one segment. The line then
  // extends to the run's end, or to the last point if that comes later.
  if (!points.empty()) {
    out << "<path class=\"step\" d=\"M" << xOf(points[0].at, time) << ' '
        << range.yOf(points[0].host);
    long lastY = range.yOf(points[0].host);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const long y = range.yOf(points[i].host);
      out << 'H' << xOf(points[i].at, time);
      if (y != lastY) out << 'V' << y;
      lastY = y;
    }
    out << 'H' << xOf(std::max(time.endedAt, points.back().at), time) << "\"/>";
  }
  for (const Mark& mark : marks) writeMark(out, mark, range, time);
  out << "</svg></div>";
}

void writeMarksOnly(std::ostream& out, std::int32_t gate, const std::vector<Mark>& marks,
                    const std::vector<Band>& bands, const ChartTime& time) {
  out << "<div class=\"chart\"><div class=\"y\"></div>";
  openSvg(out, "marks", TREND_HEIGHT);
  out << " data-gate=\"" << gate << "\">";
  writeOutages(out, bands, time, TREND_HEIGHT, "outage");
  // An empty Range puts alarm and rbe marks that carry a value at TREND_BOTTOM; marks without a
  // value still go near the top.
  for (const Mark& mark : marks) writeMark(out, mark, Range{}, time);
  out << "</svg></div>";
}

void writeBands(std::ostream& out, std::uint16_t rtu, const std::vector<Band>& bands,
                const ChartTime& time) {
  out << "<div class=\"chart\"><div class=\"y\"></div>";
  openSvg(out, "bands", BAND_HEIGHT);
  // A strip spanning the run up to its end, with the RTU's failing bands painted over it.
  out << " data-rtu=\"" << rtu << "\"><rect class=\"run\" x=\"0\" y=\"0\" width=\""
      << xOf(time.endedAt, time) << "\" height=\"" << BAND_HEIGHT << "\"/>";
  writeOutages(out, bands, time, BAND_HEIGHT, "band");
  out << "</svg></div>";
}

void writeTimeAxis(std::ostream& out, const ChartTime& time) {
  // About eight ticks at a round step: 1, 2 or 5 times a power of ten seconds.
  const double span = static_cast<double>(std::max<std::uint64_t>(time.span, 1));
  // The step starts at one second and grows by 2×, 5× or 10× until at most eight steps fit the
  // span. Example: for a span of 60000, a step of 1000 gives 60 steps, so the loop tries 2000
  // (30), 5000 (12) and 10000 (6), and 10000 is chosen. If none of the three fits, the loop takes
  // 10× and tries again.
  double step = 1000.0;
  while (span / step > 8.0) {
    const double next[] = {step * 2.0, step * 5.0, step * 10.0};
    const double* fit = std::ranges::find_if(next, [&](double s) { return span / s <= 8.0; });
    step = fit != std::end(next) ? *fit : next[2];
  }
  out << "<div class=\"chart axis\"><div class=\"y\"></div>";
  openSvg(out, "axis", AXIS_HEIGHT);
  out << '>';
  // One tick for each multiple of step up to the span. The label at x 0 is anchored at its start,
  // and labels near the right edge at their end, so the text stays inside the chart.
  for (double at = 0.0; at <= span; at += step) {
    const long x = xOf(static_cast<std::uint64_t>(at), time);
    const char* anchor = x == 0 ? "start" : x >= CHART_WIDTH - 20 ? "end" : "middle";
    out << "<path d=\"M" << x << " 14v6\"/><text x=\"" << x << "\" y=\"11\" text-anchor=\""
        << anchor << "\">" << html(seconds(static_cast<std::uint64_t>(at))) << "</text>";
  }
  out << "</svg></div>";
}

}  // namespace dedado::tools
