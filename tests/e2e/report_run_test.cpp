// The report of `dedado run --report FILE.html` as a user meets it, in-process on the test clock:
// a path it cannot write is a usage error before anything runs; a run cut short (by its length,
// Ctrl-C or SIGTERM) still writes the report of what happened; the demo's failed reads marked on
// every gate of their group; a gate named like markup is shown as its characters.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

#include "output/interrupt.h"
#include "run/run_command.h"
#include "support/fresh_directory.h"
#include "virtual_run.h"

namespace dedado::tools {
namespace {

std::string demoPlant() {
  std::ifstream file(DEDADO_EXAMPLES_DIR "/demo-plant.toml");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Outcome : VirtualRun {
  std::string report;

  bool reports(const std::string& text) const { return report.find(text) != std::string::npos; }
};

class ReportRun : public ::testing::Test {
 protected:
  Outcome run(const std::string& plantText, RunOptions options = {}) {
    std::ofstream(plantPath_) << plantText;
    options.view = RunView::Lines;
    if (!options.reportPath) options.reportPath = reportPath_.string();
    const std::string report = *options.reportPath;
    VirtualRun ran = runVirtually(std::move(options), plantPath_.string());
    return Outcome{std::move(ran), contentOf(report)};
  }

  test::FreshDirectory directory_;
  std::filesystem::path plantPath_ = directory_.path() / "plant.toml";
  std::filesystem::path reportPath_ = directory_.path() / "run.html";
};

TEST_F(ReportRun, AReportPathItCannotWriteIsAUsageErrorBeforeTheRun) {
  RunOptions options;
  options.reportPath = (directory_.path() / "no such folder" / "run.html").string();
  const Outcome outcome = run(demoPlant(), options);
  EXPECT_EQ(outcome.code, EXIT_USAGE);
  EXPECT_NE(outcome.errors.find("dedado: cannot write the report"), std::string::npos);
  EXPECT_EQ(outcome.out, "") << "nothing ran";
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "no such folder"));
}

TEST_F(ReportRun, ARunCutShortStillWritesTheReportOfWhatHappened) {
  struct Case {
    const char* how;
    int signal;  // 0: --seconds cuts the run
    int code;
    const char* verdict;
  };
  // Cut at 30 s, the expectations whose windows are still open are not decided.
  const Case cases[] = {
      {"--seconds 30", 0, EXIT_UNDECIDED, "data-verdict=\"undecided\""},
      {"Ctrl-C", SIGINT, exitCodeOfSignal(SIGINT), "data-verdict=\"interrupted\""},
      {"SIGTERM", SIGTERM, exitCodeOfSignal(SIGTERM), "data-verdict=\"interrupted\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    RunOptions options;
    if (c.signal == 0) {
      options.seconds = 30.0;
    } else {
      catchInterrupt();
      std::raise(c.signal);  // noted only: the run stops at its first step
    }
    const Outcome outcome = run(demoPlant(), options);
    forgetInterrupt();
    EXPECT_TRUE(outcome.reports("</html>")) << "the page is written whole";
    EXPECT_TRUE(outcome.reports(c.verdict));
    EXPECT_EQ(outcome.code, c.code);
    if (c.signal == 0) {
      // The well site went offline at 20 s and is still failing.
      EXPECT_TRUE(outcome.reports("data-ended-ms=\"30000\""));
      EXPECT_TRUE(
          outcome.reports("<svg class=\"bands\" viewBox=\"0 0 960 18\" width=\"960\" "
                          "height=\"18\" data-rtu=\"21\">"));
      EXPECT_TRUE(
          outcome.reports("data-until-ms=\"\"><title>failing from 20.184 s, still "
                          "failing when the run ended (9.816 s so far)"));
    } else {
      EXPECT_TRUE(outcome.reports(std::string("interrupted (") + c.how +
                                  "): the verdict covers the run up to"));
      EXPECT_TRUE(outcome.reports(std::string("interrupted (") + c.how + "): the run ends here"));
    }
  }
}

// The times of the marks of one kind in the page ("mk read failed" ...), in milliseconds.
std::vector<std::uint64_t> marksOf(const std::string& page, const std::string& kind) {
  std::vector<std::uint64_t> times;
  const std::string start = "class=\"" + kind + "\" data-at-ms=\"";
  for (auto at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    times.push_back(std::stoull(page.substr(at + start.size(), 20)));
  }
  return times;
}

TEST_F(ReportRun, TheDemosReadsThatFailedAreMarkedOnEachGateOfTheGroup) {
  const Outcome outcome = run(demoPlant());
  ASSERT_EQ(outcome.code, EXIT_PASSED);
  // The well site goes offline at 20 s: the reads of its four plain gates and two bit gates fail
  // together, told as one group of reads, marked on each gate.
  const auto failed = marksOf(outcome.report, "mk read failed");
  ASSERT_EQ(failed.size(), 6u);
  for (const auto at : failed) {
    EXPECT_GE(at, 20'000u);
    EXPECT_LE(at, 22'000u);
  }
  EXPECT_EQ(marksOf(outcome.report, "mk alarm").size(), 4u);
  EXPECT_EQ(marksOf(outcome.report, "mk write refused").size(), 1u);
  EXPECT_EQ(marksOf(outcome.report, "mk write done").size(), 4u);
}

TEST_F(ReportRun, AGateNamedLikeMarkupIsShownAsItsCharacters) {
  std::string plant = demoPlant();
  const std::string name = "name = \"COMP_SUCT_PRESS\"";
  plant.replace(plant.find(name), name.size(), "name = \"<script>alert(1)</script>\"");
  const Outcome outcome = run(plant);
  EXPECT_EQ(outcome.code, EXIT_PASSED);
  const auto count = [&](const std::string& part) {
    std::size_t found = 0;
    for (auto at = outcome.report.find(part); at != std::string::npos;
         at = outcome.report.find(part, at + 1)) {
      ++found;
    }
    return found;
  };
  // The page's own script, and the closed groups' gates waiting as text: nothing else.
  EXPECT_EQ(count("<script>"), 1u);
  EXPECT_EQ(count("<script"), 1 + count("<script type=\"text/html\" class=\"later\">"));
  EXPECT_EQ(count("alert(1)"), count("&lt;script&gt;alert(1)"));
  EXPECT_TRUE(outcome.reports("<b>1 &lt;script&gt;alert(1)&lt;/script&gt;</b>"));
  // The alarm on it, in the timeline, escaped there too.
  EXPECT_TRUE(outcome.reports("gate 1 &lt;script&gt;alert(1)&lt;/script&gt;: 280, RTU time"));
}

}  // namespace
}  // namespace dedado::tools
