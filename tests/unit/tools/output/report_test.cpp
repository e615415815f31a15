// The report's thinning and its page: a long run keeps per column of time the first, lowest,
// highest and last value, so the drawn step line still reaches every extreme; marks of a kind
// close together are counted, never dropped unsaid; outages close together share a band. And a
// page told a scripted run holds its facts, with every name escaped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "output/choose_output.h"
#include "output/report_series.h"
#include "outside/vpi.h"
#include "plant/plant.h"

namespace dedado::tools {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(ReportTrend, ADayOfValuesKeepsEachColumnsExtremesAndItsLastValue) {
  // A day at one value a second: a slow wave, with one spike up and one down.
  const Columns columns{86'400'000, 100};
  Trend trend(columns);
  std::vector<TrendPoint> all;
  for (std::uint64_t second = 0; second < 86'400; ++second) {
    double value = 100.0 + 10.0 * std::sin(static_cast<double>(second) / 3000.0);
    if (second == 40'001) value = 1e6;
    if (second == 70'123) value = -1e6;
    all.push_back({second * 1000, value, static_cast<float>(value)});
    trend.add(all.back());
  }
  const auto points = trend.points();
  EXPECT_EQ(trend.taken(), 86'400u);
  EXPECT_LE(points.size(), 4 * columns.count);
  EXPECT_TRUE(std::ranges::is_sorted(points, {}, &TrendPoint::at));
  // Each column's lowest, highest and last value is among those drawn, at its own time.
  for (std::size_t column = 0; column < columns.count; ++column) {
    std::vector<TrendPoint> in;
    std::ranges::copy_if(all, std::back_inserter(in),
                         [&](const TrendPoint& p) { return columns.of(p.at) == column; });
    ASSERT_FALSE(in.empty());
    const auto [low, high] = std::ranges::minmax_element(in, {}, &TrendPoint::host);
    for (const TrendPoint& kept : {*low, *high, in.back()}) {
      EXPECT_TRUE(std::ranges::any_of(points,
                                      [&](const TrendPoint& p) {
                                        return p.at == kept.at && p.host == kept.host &&
                                               p.raw == kept.raw;
                                      }))
          << "column " << column << " lost the value at " << kept.at;
    }
  }
  EXPECT_EQ(std::ranges::max(points, {}, &TrendPoint::host).host, 1e6);
  EXPECT_EQ(std::ranges::min(points, {}, &TrendPoint::host).host, -1e6);
}

TEST(ReportMarks, LikeMarksOfAColumnAreCountedAndOtherKindsKept) {
  Marks marks(Columns{100'000, 10});  // columns of 10 s
  for (std::uint64_t at = 0; at < 5000; at += 10) marks.add({at, "alarm", "", 1.0, "alarm", 0});
  marks.add({5000, "write", "refused", std::nullopt, "write refused", 0});
  marks.add({5001, "write", "done", std::nullopt, "write done", 0});
  marks.add({25'000, "alarm", "", 2.0, "a later alarm", 0});
  EXPECT_EQ(marks.taken(), 503u);
  const auto& kept = marks.kept();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].kind, "alarm");
  EXPECT_EQ(kept[0].more, 499u);  // 500 alarms in the first column: the first, and 499 counted
  EXPECT_EQ(kept[1].state, "refused");
  EXPECT_EQ(kept[2].state, "done");
  EXPECT_EQ(kept[3].text, "a later alarm");
  EXPECT_EQ(kept[3].more, 0u);
}

TEST(ReportBands, OutagesAreFollowedAsTheyGrowAndMergedOnlyWhenCloserThanAColumn) {
  Bands bands(Columns{1'000'000, 100});   // columns of 10 s
  bands.saw(1, 20'000, std::nullopt, 3);  // begins
  bands.saw(1, 20'000, std::nullopt, 60);
  bands.saw(1, 20'000, 35'000, 60);        // ends
  bands.saw(2, 37'000, 38'000, 2);         // within the same column as the end: merged
  bands.saw(3, 500'000, std::nullopt, 7);  // far later: a band of its own, open at the end
  const auto& kept = bands.kept();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].from, 20'000u);
  EXPECT_EQ(kept[0].until, 38'000u);
  EXPECT_EQ(kept[0].errors, 62u);
  EXPECT_EQ(kept[0].outages, 2u);
  EXPECT_EQ(kept[1].from, 500'000u);
  EXPECT_FALSE(kept[1].until);
  EXPECT_EQ(kept[1].outages, 1u);
}

// A scripted run told to the report beside the text lines.
TEST(ReportPage, HoldsTheRunsFactsWithEveryNameEscaped) {
  standin::plant::Plant plant;
  plant.rtus.push_back(
      {.name = "T&K", .address = 12, .dbVersion = 1, .signals = {}, .options = {}});
  plant.gates = {{1, "<script>alert(1)</script>", "TK3:TK1.LEVEL.PV", GATE_ANALOG, 1.0, 0.0},
                 {2,
                  "F\xC3\xBCllstand \xC2\xB0"
                  "C",
                  "TK3:TK2.LEVEL.PV", GATE_ANALOG, 1.0, 0.0}};
  RunFacts facts(plant, 1000);
  facts.compiled(1, VPI_DONE, 12, KIND_SIGNAL, {});
  facts.compiled(2, VPI_DONE, 12, KIND_SIGNAL, {});
  std::ostringstream out;
  std::ostringstream errors;
  std::ostringstream report;
  const auto output =
      chooseOutput({RunView::Lines, RunFormat::Text, false, false}, out, errors, nullptr, &report);
  RunHeading heading;
  heading.plant = "<b>plant</b>.toml";
  heading.gates = 2;
  heading.runLength = 10'000;
  output->heading(heading);
  for (const auto& [at, value] : {std::pair{1000, 8.0}, {4000, 12.5}, {6000, 3.0}}) {
    facts.handed({static_cast<std::uint64_t>(at), 1, ValueSource::Reply, value, value, 0, 0});
    StoryEvent event;
    event.at = static_cast<std::uint64_t>(at);
    event.kind = at == 4000 ? "alarm" : "value";
    event.category = event.kind;
    event.text = "gate 1 <script>: " + std::to_string(value);
    event.gate = 1;
    event.rawValue = value;
    event.hostValue = value;
    if (at == 4000) event.rtuTime = "2025-03-01T08:00:04.000+00:00";
    output->event(event);
  }
  facts.commError(12, 7000);
  output->tick({7000, 7000, 10'000, facts});
  RunEnd end;
  end.facts = &facts;
  end.verdict = "passed";
  end.endedAt = 10'000;
  end.judgements.push_back(
      {Outcome::Held, "line 9: <i>a read</i>", "met at 1 s", 9, "read", 1, std::nullopt, ""});
  output->end(end);

  const std::string page = report.str();
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(count(page, "<script"), 1u) << "the page's own script only";
  // The gate's name, in its head and the summary's table, and the timeline's lines: all escaped.
  EXPECT_GE(count(page, "alert(1)"), 2u);
  EXPECT_EQ(count(page, "alert(1)"), count(page, "&lt;script&gt;alert(1)"));
  EXPECT_EQ(count(page, "gate 1 &lt;script&gt;: "), 3u);
  EXPECT_EQ(count(page, "<b>plant"), 0u);
  EXPECT_NE(page.find("&lt;i&gt;a read&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(page.find("F\xC3\xBCllstand \xC2\xB0"
                      "C"),
            std::string::npos);
  EXPECT_NE(page.find("RTU 12 (T&amp;K)"), std::string::npos);
  // Gate 1's trend: three values in time order, the alarm on it, and the RTU's open outage.
  EXPECT_NE(page.find("data-gate=\"1\" data-span=\"10000\" data-points=\"3\" "
                      "data-t=\"1000,4000,6000\" data-h=\"8,12.5,3\""),
            std::string::npos);
  EXPECT_EQ(count(page, "class=\"mk alarm\""), 1u);
  EXPECT_NE(page.find("RTU time 2025-03-01T08:00:04.000+00:00"), std::string::npos);
  EXPECT_NE(page.find("class=\"band\" x=\"672\" y=\"0\" width=\"288\" height=\"18\" "
                      "data-from-ms=\"7000\" data-until-ms=\"\""),
            std::string::npos);
  EXPECT_NE(page.find("still failing when the run ended (3 s so far)"), std::string::npos);
  // Gate 2 got no value: its trend is there, empty.
  EXPECT_NE(page.find("data-gate=\"2\" data-span=\"10000\" data-points=\"0\""), std::string::npos);
  EXPECT_NE(page.find("PASSED: all 1 expectations hold"), std::string::npos);
}

}  // namespace
}  // namespace dedado::tools
