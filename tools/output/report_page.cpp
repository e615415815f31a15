/*
 * Writes the whole report as one HTML stream. The head carries the inline style and a
 * content-security policy that allows only inline style, inline script and data images. Then come
 * the verdict heading, the expectations table, the RTU failing bands, the gates grouped by RTU
 * with their charts and marks, the text summary, the timeline and the page's script. Every text
 * taken from the run passes through html() before it is written. One ChartTime, built from the
 * planned length and the end time, gives all charts the same time axis.
 */
#include "output/report_page.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "output/gate_rows.h"
#include "output/report_assets.h"
#include "output/report_chart.h"
#include "output/text_blocks.h"
#include "output/text_lines_output.h"
#include "outside/vpi.h"
#include "text/html_text.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// Groups of gates are shown open up to about a screenful of gates; the rest open on a click.
constexpr std::size_t GATES_SHOWN_OPEN = 24;

// Stands in by reference for an RTU or group with no kept bands, so no temporary is bound.
const std::vector<Band> NO_BANDS;

// "PASSED: all 14 expectations hold", "FAILED: 1 of 14 expectations does not hold".
std::string verdictLine(const RunEnd& end) {
  const std::size_t all = end.judgements.size();
  const auto held =
      static_cast<std::size_t>(std::ranges::count_if(end.judgements, &Judgement::held));
  // Any verdict other than "passed" or "interrupted" reads FAILED.
  std::string words = end.verdict == "passed"        ? "PASSED"
                      : end.verdict == "interrupted" ? "INTERRUPTED"
                                                     : "FAILED";
  if (all == 0) return words + ": the plant states no expectations";
  if (held == all) return words + ": all " + std::to_string(all) + " expectations hold";
  // With 12 of 14 held, notHeld is 2, giving "FAILED: 2 of 14 expectations do not hold".
  const std::size_t notHeld = all - held;
  return words + ": " + std::to_string(notHeld) + " of " + std::to_string(all) +
         (notHeld == 1 ? " expectation does" : " expectations do") + " not hold";
}

void writeHeading(std::ostream& out, const ReportContent& content) {
  const RunEnd& end = content.end;
  out << "<header><h1>dedado run";
  if (content.heading != nullptr) out << ": " << html(content.heading->plant);
  out << "</h1>";
  out << "<p id=\"verdict-line\" class=\"verdict " << html(end.verdict) << "\" data-verdict=\""
      << html(end.verdict) << "\">";
  // A run that was never made gets no count of expectations, only this fixed line.
  if (end.made == RunEnd::Made::Ran) {
    out << html(verdictLine(end));
  } else {
    out << "the run could not be made";
  }
  out << "</p>";
  if (end.fault) out << "<p class=\"fault\">" << html(*end.fault) << "</p>";
  if (end.interrupted) out << "<p class=\"fault\">" << html(*end.interrupted) << "</p>";
  if (content.heading != nullptr) {
    const RunHeading& heading = *content.heading;
    out << "<div class=\"heading\">";
    for (const auto& line : headingLines(heading)) out << "<div>" << html(line) << "</div>";
    out << "<div>started " << html(heading.startedAt);
    // The end time is given only for a run that ran.
    if (end.made == RunEnd::Made::Ran) out << "; ended at " << html(seconds(end.endedAt));
    out << "</div></div>";
  }
  out << "<nav><a href=\"#expectations\">expectations</a> <a href=\"#rtus\">RTUs</a> "
         "<a href=\"#gates\">gates</a> <a href=\"#summary\">summary</a> "
         "<a href=\"#timeline\">timeline</a></nav></header>\n";
}

void writeExpectations(std::ostream& out, const RunEnd& end) {
  out << "<section id=\"expectations\"><h2>Expectations</h2>";
  if (end.judgements.empty()) {
    out << "<p>The plant file states no expectations.</p></section>\n";
    return;
  }
  out << "<table><thead><tr><th>plant line</th><th>outcome</th><th>expectation</th>"
         "<th>what happened</th></tr></thead><tbody>";
  for (const Judgement& judgement : end.judgements) {
    const std::string outcome = outcomeName(judgement.outcome);
    out << "<tr class=\"expectation " << html(outcome) << "\" data-line=\"" << judgement.line
        << "\" data-outcome=\"" << html(outcome) << "\"><td>" << judgement.line << "</td><td>"
        << html(outcome) << "</td><td>" << html(judgement.what) << "</td><td>"
        << html(judgement.detail) << "</td></tr>";
  }
  out << "</tbody></table></section>\n";
}

void writeRtus(std::ostream& out, const ReportContent& content, const ChartTime& time) {
  out << "<section id=\"rtus\"><h2>RTUs: when they were failing</h2>";
  // No facts at all and facts with no RTU both get the same short note.
  if (content.end.facts == nullptr || content.end.facts->rtus().empty()) {
    out << "<p>No RTU was heard from.</p></section>\n";
    return;
  }
  writeTimeAxis(out, time);
  for (const RtuRow& rtu : rtuRows(*content.end.facts)) {
    const auto found = content.rtus.find(rtu.address);
    // An RTU with no entry in the kept bands had no outage, and draws as never failing.
    const auto& bands = found != content.rtus.end() ? found->second.kept() : NO_BANDS;
    out << "<div class=\"rtu\" data-rtu=\"" << rtu.address << "\"><div class=\"rh\"><b>"
        << html(rtuLabel(rtu.address, rtu.name)) << "</b> ";
    if (bands.empty()) {
      out << "never failing";
    } else {
      // Counts bands, not outages: outages closer than a column were merged into one band.
      out << bands.size() << (bands.size() == 1 ? " time" : " times") << " failing";
    }
    out << ", " << rtu.commErrors << " communication errors, " << rtu.rbeReports << " RBE reports, "
        << rtu.alarmMessages << " alarm messages</div>";
    writeBands(out, rtu.address, bands, time);
    if (!bands.empty()) {
      out << "<ul class=\"bands\">";
      for (const Band& band : bands) out << "<li>" << html(bandText(band, time.endedAt)) << "</li>";
      out << "</ul>";
    }
    out << "</div>";
  }
  out << "</section>\n";
}

std::string gateHead(const GateRow& row, const GateSeries* series) {
  std::string text = std::to_string(row.id) + " " + row.name;
  std::string rest = "  " + row.address + " · " + row.kind;
  // Refused gates and gates of kind "-" get no read cell.
  if (row.kind != "refused" && row.kind != "-") rest += " · read " + readCell(row);
  if (row.hostValue) {
    rest += " · host " + number(*row.hostValue);
    // The raw value is shown only when its printed form differs from the host value's.
    if (row.rawValue && number(*row.rawValue) != number(*row.hostValue))
      rest += " (RTU " + number(*row.rawValue) + ")";
  }
  rest += " · " + std::to_string(row.values) + (row.values == 1 ? " value" : " values");
  if (series != nullptr && series->trend.taken() > 0) {
    const std::size_t drawn = series->trend.points().size();
    // Notes thinning only when fewer points are drawn than were taken. For example, 10000 values
    // over 800 columns draw at most 3200 points.
    if (drawn < series->trend.taken()) {
      rest += " (thinned: " + std::to_string(drawn) + " of " +
              std::to_string(series->trend.taken()) +
              " drawn, each column's first, lowest, highest and last)";
    }
  }
  return "<b>" + html(text) + "</b>" + html(rest);
}

void writeGate(std::ostream& out, const GateRow& row, const GateSeries* series,
               const std::vector<Band>& bands, const ChartTime& time, const RunFacts& facts) {
  const GateFacts* gate = facts.gate(row.id);
  // A compiled signal gate always gets a chart, even with no values, so an empty point list is
  // passed.
  const bool plain = gate != nullptr && gate->compiled() && gate->kind == KIND_SIGNAL;
  out << "<div class=\"gate\" id=\"gate-" << row.id << "\" data-gate=\"" << row.id
      << "\" data-kind=\"" << html(row.kind) << "\"><div class=\"gh\">" << gateHead(row, series)
      << "</div>";
  const std::vector<Mark> noMarks;
  const auto& marks = series != nullptr ? series->marks.kept() : noMarks;
  if (plain || (series != nullptr && series->trend.taken() > 0)) {
    writeTrend(out, row.id, plain,
               series != nullptr ? series->trend.points() : std::vector<TrendPoint>{}, marks, bands,
               time);
  } else if (!marks.empty()) {
    writeMarksOnly(out, row.id, marks, bands, time);
  }
  // Refusal reasons are listed only for a gate whose compile result is not VPI_DONE, matched by
  // gate id in the refused list.
  if (gate != nullptr && gate->compileResult && *gate->compileResult != VPI_DONE) {
    for (const RefusedAddress& refused : facts.refused()) {
      if (refused.gate != row.id) continue;
      for (const auto& reason : refused.reasons)
        out << "<div class=\"reason\">" << html(reason) << "</div>";
    }
  }
  out << "</div>";
}

void writeGates(std::ostream& out, const ReportContent& content, const ChartTime& time) {
  out << "<section id=\"gates\" data-gates=\""
      << (content.end.facts != nullptr ? content.end.facts->gates().size() : 0)
      << "\"><h2>Gates</h2><p class=\"legend\">Host value as a step line "
         "(hover for the value and its raw value); marks: <span class=\"k alarm\">&#9650; "
         "alarm</span> <span class=\"k rbe\">&#9679; RBE value</span> <span class=\"k write\">"
         "&#9670; write</span> <span class=\"k refusal\">&#10005; element refused</span> "
         "<span class=\"k read\">| read pending or failed</span> <span class=\"k outage\">"
         "&#9608; RTU failing</span></p>";
  if (content.end.facts == nullptr) {
    out << "<p>No gate was compiled.</p></section>\n";
    return;
  }
  const RunFacts& facts = *content.end.facts;
  // Grouped by RTU, in address order; the gates of no RTU (refused, time sync) last.
  std::map<std::optional<std::uint16_t>, std::vector<GateRow>> groups;
  for (auto& row : gateRows(facts)) groups[row.rtuAddress].push_back(std::move(row));
  std::vector<std::pair<std::optional<std::uint16_t>, std::vector<GateRow>>> ordered;
  for (auto& [rtu, rows] : groups) {
    if (rtu) ordered.emplace_back(rtu, std::move(rows));
  }
  if (const auto none = groups.find(std::nullopt); none != groups.end()) {
    ordered.emplace_back(std::nullopt, std::move(none->second));
  }
  std::size_t shown = 0;
  for (const auto& [rtu, rows] : ordered) {
    // The first group is always open. Later groups open while the running total stays at most 24.
    // For groups of 10, 10 and 10, the first two open (totals 10 and 20) and the third is closed
    // (30). Once the total passes 24, every later group is closed.
    const bool open = shown == 0 || shown + rows.size() <= GATES_SHOWN_OPEN;
    shown += rows.size();
    const auto found = rtu ? content.rtus.find(*rtu) : content.rtus.end();
    // Gates share their RTU's bands, so every gate of the group shows when its RTU was failing.
    const auto& bands = found != content.rtus.end() ? found->second.kept() : NO_BANDS;
    out << "<details class=\"group\"" << (open ? " open" : "") << "><summary>"
        << html(rtu ? rtuLabel(*rtu, facts.rtuName(*rtu)) : "no RTU: refused addresses, time sync")
        << ": " << rows.size() << (rows.size() == 1 ? " gate" : " gates") << "</summary>";
    // A closed group's gates wait as text, which the browser reads past without building them,
    // until the group is opened: a page of 32768 gates opens in seconds. (Every text in them is
    // escaped, so no "</script" can end that text early.)
    if (!open) out << "<script type=\"text/html\" class=\"later\">";
    // Each group carries its own time axis, so a group opened on its own still has a scale.
    writeTimeAxis(out, time);
    for (const GateRow& row : rows) {
      const auto series = content.gates.find(row.id);
      writeGate(out, row, series != content.gates.end() ? &series->second : nullptr, bands, time,
                facts);
    }
    if (!open) out << "</script>";
    out << "</details>\n";
  }
  out << "</section>\n";
}

void writeSummary(std::ostream& out, const RunEnd& end) {
  // A run that was never made has no facts and gets no summary section.
  if (end.facts == nullptr) return;
  std::ostringstream text;
  // The same tables the text output prints, capped at FINAL_TABLE_ROWS rows, kept as preformatted
  // text.
  printGates(text, *end.facts, FINAL_TABLE_ROWS);
  printSummary(text, *end.facts);
  out << "<section id=\"summary\"><h2>Summary</h2><pre>" << html(text.str())
      << "</pre></section>\n";
}

void writeTimeline(std::ostream& out, const TimelineLines& timeline) {
  out << "<section id=\"timeline\"><h2>Timeline</h2><p class=\"search\"><input id=\"search\" "
         "type=\"search\" placeholder=\"search the timeline\" aria-label=\"search the timeline\"> "
         "<span id=\"found\"></span></p><div id=\"lines\">";
  for (const auto& line : timeline.head) out << "<div>" << html(line) << "</div>";
  // The gap line appears only when lines were dropped between head and tail.
  if (timeline.leftOut > 0) {
    out << "<div class=\"gap\">... " << timeline.leftOut
        << " lines left out here; the text output and --log FILE have them all</div>";
  }
  for (const auto& line : timeline.tail) out << "<div>" << html(line) << "</div>";
  out << "</div></section>\n";
}

}  // namespace

// The first KEPT_AT_EACH_END lines fill head. After that, tail is a sliding window of the latest
// ones, and each line pushed off its front is counted. For 12000 lines: head 5000, tail 5000,
// leftOut 2000.
void TimelineLines::add(std::string line) {
  if (head.size() < KEPT_AT_EACH_END) {
    head.push_back(std::move(line));
    return;
  }
  tail.push_back(std::move(line));
  if (tail.size() > KEPT_AT_EACH_END) {
    tail.pop_front();
    ++leftOut;
  }
}

void writeReportPage(std::ostream& out, const ReportContent& content) {
  const RunEnd& end = content.end;
  const std::uint64_t planned = content.heading != nullptr ? content.heading->runLength : 0;
  // The axis spans whichever is longer, the planned length or the actual end, and at least 1 ms.
  // So a run cut short still shows its planned length, and one that ran long shows all of it.
  ChartTime time{std::max<std::uint64_t>({planned, end.endedAt, 1}), end.endedAt};
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"
         "<title>dedado run";
  if (content.heading != nullptr) out << ": " << html(content.heading->plant);
  out << " (" << html(end.verdict) << ")</title><style>" << REPORT_STYLE << "</style></head>\n"
      << "<body data-ended-ms=\"" << end.endedAt << "\">\n";
  writeHeading(out, content);
  writeExpectations(out, end);
  writeRtus(out, content, time);
  writeGates(out, content, time);
  writeSummary(out, end);
  writeTimeline(out, content.timeline);
  out << "<div id=\"tip\" hidden></div><script>" << REPORT_SCRIPT << "</script></body></html>\n";
}

}  // namespace dedado::tools
