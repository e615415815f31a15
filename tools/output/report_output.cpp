/*
 * Gathers what the HTML report draws while the run goes on, and writes the page once at the end.
 * heading() sizes the time columns that thin each gate's trend and marks and each RTU's failing
 * bands. event() feeds shown lines to the folding timeline, and values, alarms, RBE values,
 * refusals and reads to per-gate series made on first mention. tick() closes quiet folds and
 * updates outage bands. end() closes every fold, adds outages and writes, then hands it all to
 * writeReportPage. Series copy columns_ when made, so heading() must come before them.
 */
#include "output/report_output.h"

#include <algorithm>

#include "output/text_lines_output.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// The columns of a chart: as many as it is wide for a plant of a few gates; fewer for a large
// plant, so that the page keeps at most about this many values in all (each column keeps up to
// four of a gate's values).
constexpr std::size_t CHART_COLUMNS = 800;
constexpr std::size_t MIN_CHART_COLUMNS = 8;
constexpr std::size_t VALUES_KEPT = 1'000'000;

// Gives the host value alone when no raw value came or both print alike; raw 4095 with host 100
// gives "RTU 4095 -> host 100". A missing host value prints as 0.
std::string valueText(const StoryEvent& event) {
  const std::string host = number(event.hostValue.value_or(0.0));
  if (!event.rawValue) return host;
  const std::string raw = number(*event.rawValue);
  return raw == host ? host : "RTU " + raw + " -> host " + host;
}

}  // namespace

void ReportOutput::heading(const RunHeading& heading) {
  heading_ = heading;
  // A run with no planned length still gets a span of one millisecond.
  const std::uint64_t span = std::max<std::uint64_t>(heading.runLength, 1);
  // With 32768 gates, 1'000'000 / 4 / 32768 = 7, which is clamped up to 8 columns. With 100 gates,
  // 2500 is clamped down to 800. Zero gates counts as one.
  const std::size_t perGate = VALUES_KEPT / 4 / std::max<std::size_t>(heading.gates, 1);
  columns_ = {span, std::clamp(perGate, MIN_CHART_COLUMNS, CHART_COLUMNS)};
  // RTU bands always get the full width, whatever the gate count.
  bandColumns_ = {span, CHART_COLUMNS};
}

GateSeries& ReportOutput::series(std::int32_t gate) {
  auto it = gates_.find(gate);
  if (it == gates_.end())
    it = gates_.emplace(gate, GateSeries{Trend(columns_), Marks(columns_), false}).first;
  return it->second;
}

// Moves what the timeline wrote into the kept lines, one per newline. A trailing newline adds no
// empty line: for "a\nb\n", start reaches the size after "b" and the loop stops.
void ReportOutput::takeTimeline() {
  const std::string text = timelineText_.str();
  if (text.empty()) return;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    lines_.add(text.substr(start, stop - start));
    start = stop + 1;
  }
  // Empties the buffer so no line is taken twice.
  timelineText_.str({});
}

void ReportOutput::event(const StoryEvent& event) {
  if (event.shown()) {
    timeline_.show(event.at, timelineText(event));
    takeTimeline();
  }
  // Only values, RBE values and alarms that name a gate and carry a host value go on the trend.
  // Alarms and RBE values also leave a mark there.
  if (event.gate && event.hostValue &&
      (event.kind == "value" || event.kind == "rbe_value" || event.kind == "alarm")) {
    GateSeries& gate = series(*event.gate);
    gate.trend.add({event.at, *event.hostValue, event.rawValue});
    if (event.kind == "alarm") {
      const auto at = seconds(event.at);
      gate.marks.add({event.at, "alarm", "", event.hostValue,
                      "alarm at " + at + ": " + valueText(event) +
                          (event.rtuTime ? ", RTU time " + *event.rtuTime : ", untimed"),
                      0});
    } else if (event.kind == "rbe_value") {
      const auto at = seconds(event.at);
      gate.marks.add({event.at, "rbe", "", event.hostValue,
                      "RBE value at " + at + ": " + valueText(event), 0});
    }
  }
  // A refused element is marked with its code. The hover text is the shown text if the event was
  // shown, else its log text.
  if (event.kind == "log" && event.elementError && event.gate) {
    const auto at = seconds(event.at);
    const std::string code = std::to_string(*event.elementError);
    series(*event.gate)
        .marks.add({event.at, "refusal", "code " + code, std::nullopt,
                    "element refused at " + at + ", code " + code + ": " +
                        (event.shown() ? event.text : event.logText),
                    0});
  }
  if (event.kind == "reads" && event.readResult) {
    for (const std::int32_t gate : event.gates) {
      // A gate's first read is pending until its first value comes: that is no news. A read
      // that went pending later, or failed, is marked.
      GateSeries& marked = series(gate);
      const bool first = !marked.readBefore;
      marked.readBefore = true;
      // The first read answering "pending" only sets readBefore. Any "done" is never marked. A
      // later "pending" and every failure are marked.
      if (*event.readResult == "done" || (first && *event.readResult == "pending")) continue;
      marked.marks.add({event.at, "read", *event.readResult, std::nullopt,
                        "read " + *event.readResult + " from " + seconds(event.at), 0});
    }
  }
}

// Passes only each RTU's last outage. Bands::saw either extends it or starts a new band by
// comparing the outage count with the last one seen.
void ReportOutput::sawOutages(const RunFacts& facts) {
  for (const auto& [address, rtu] : facts.rtus()) {
    if (rtu.outageCount == 0 || rtu.outages.empty()) continue;
    const Outage& last = rtu.outages.back();
    auto it = rtus_.find(address);
    if (it == rtus_.end()) it = rtus_.emplace(address, Bands(bandColumns_)).first;
    it->second.saw(rtu.outageCount, last.from, last.until, last.errors);
  }
}

void ReportOutput::tick(const StoryTick& tick) {
  // Kept so that end() closes the remaining folds at the last time told.
  toldUpTo_ = tick.toldUpTo;
  timeline_.closeQuietFolds(tick.toldUpTo);
  takeTimeline();
  sawOutages(tick.facts);
}

void ReportOutput::end(const RunEnd& end) {
  timeline_.closeAllFolds(toldUpTo_);
  takeTimeline();
  if (end.facts != nullptr) {
    sawOutages(*end.facts);
    for (const WriteFacts& write : end.facts->writes()) {
      // A write never played is marked at its scheduled time as "not played". A played one is
      // marked at its start, with how long its answer took.
      std::string state = write.result ? writeResultWord(*write.result) : "not played";
      const std::uint64_t at = write.result ? write.startedAt : write.scheduledAt;
      std::string text = "write " + number(write.value) + " at " + seconds(at) + ": " + state;
      if (write.result) text += " (answered in " + seconds(write.endedAt - write.startedAt) + ")";
      series(write.gate).marks.add({at, "write", std::move(state), std::nullopt, text, 0});
    }
  }
  // The heading pointer stays null if heading() never came, and the page then leaves out the plant
  // name and heading block.
  writeReportPage(out_, {heading_ ? &*heading_ : nullptr, end, gates_, rtus_, lines_});
  out_.flush();
}

}  // namespace dedado::tools
