// The main job as a user meets it, run in-process on the test clock: the demo plant's story and
// verdict, the same story on every run, a broken expectation named and failing the run, plant
// mistakes as usage errors, what a kept directory gives the driver, a plant of the driver's full
// size within bounded work, late and unplayed writes, and Ctrl-C.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

#include "interrupt.h"
#include "plant_generator.h"
#include "run_command.h"
#include "support/fresh_directory.h"

namespace dedado::tools {
namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string errors;

  bool says(const std::string& text) const { return out.find(text) != std::string::npos; }
  // The clock time of the first timeline line that holds `text`, in milliseconds.
  std::optional<std::uint64_t> timeOf(const std::string& text) const {
    std::istringstream lines(out);
    std::string line;
    static const std::regex stamp(R"(^\[ *(\d+)\.(\d{3}) s\])");
    while (std::getline(lines, line)) {
      std::smatch match;
      if (line.find(text) == std::string::npos || !std::regex_search(line, match, stamp)) continue;
      return std::stoull(match[1].str()) * 1000 + std::stoull(match[2].str());
    }
    return std::nullopt;
  }
};

std::string demoPlant() {
  std::ifstream file(DEDADO_EXAMPLES_DIR "/demo-plant.toml");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class MainJob : public ::testing::Test {
 protected:
  Outcome run(const std::string& plantText, RunOptions options = {}) {
    std::ofstream(plantPath_) << plantText;
    options.modulePath = DEDADO_MODULE_PATH;
    options.plantPath = plantPath_.string();
    options.virtualTime = true;
    std::ostringstream out;
    std::ostringstream errors;
    Outcome result;
    result.code = runPlant(options, out, errors);
    result.out = out.str();
    result.errors = errors.str();
    return result;
  }

  test::FreshDirectory directory_;
  std::filesystem::path plantPath_ = directory_.path() / "plant.toml";
};

TEST_F(MainJob, TheDemoPlantTellsItsStoryAndEveryExpectationHolds) {
  const Outcome demo = run(demoPlant());
  ASSERT_EQ(demo.code, EXIT_PASSED) << demo.out << demo.errors;
  EXPECT_TRUE(demo.says("PASSED: all 14 expectations hold"));
  // What the driver was given, first.
  EXPECT_TRUE(demo.says("a fresh directory of this run, removed at its end"));
  EXPECT_TRUE(demo.says("dedADO.int written: \"ALARM=ON; RBE=ON,10\""));
  EXPECT_TRUE(demo.says("QelMSD.dat: none, so the driver learns every MSD by name"));
  // The scenario's own events, values as sent and as taken, alarms with their RTU time stamps.
  EXPECT_TRUE(demo.says("plant   RTU 21 (WELLS) goes offline"));
  EXPECT_TRUE(demo.says("value   gate 13 W1_FLOW: RTU 150 -> host 0.15"));
  EXPECT_TRUE(demo.says("alarm   gate 11 TK1_HIGH: 1, RTU time 2025-03-01T08:00:12.500"));
  EXPECT_TRUE(demo.says("bit gate 17 COMP_RUN_M (M bit of COMP:COMP.RUN.ST): 0 -> 1"));
  EXPECT_TRUE(demo.says("reads of 6 gates: done -> failed (communication)"));
  EXPECT_TRUE(demo.says("read of gate 8 COMP_RECYCLE: done -> pending (no value yet)"));
  // RTUs by name, codes explained, repeats folded.
  EXPECT_TRUE(
      demo.says("DedADO: Sent RBE Init Request to RTU 15   [RTU 21 (WELLS); the driver "
                "writes this address in hexadecimal]"));
  EXPECT_TRUE(
      demo.says("(6)   [code 6: the RTU refused the write (MI: inhibited or read-only), "
                "the one code the driver's documents name]"));
  EXPECT_TRUE(
      demo.says("(4)   [code 4: the request's signal database version is not the RTU's; "
                "the simulated RTU's own choice of code]"));
  EXPECT_TRUE(
      std::regex_search(demo.out, std::regex(R"(x\d+ more between 20\.\d s and 3\d\.\d s: )"
                                             R"(driver  DedADO: Got Comm Error for RTU 21)")));
  // Lines carry the time things happened: the RTU's answer to a read at its latency, not when the
  // host next looked.
  const auto offline = demo.timeOf("RTU 21 (WELLS) goes offline");
  const auto firstError = demo.timeOf("Got Comm Error for RTU 21");
  ASSERT_TRUE(offline && firstError);
  EXPECT_EQ(*offline, 20000u);
  EXPECT_GT(*firstError, *offline);
  EXPECT_LT(*firstError, *offline + 1100) << "within a scan of the outage";
  // The summary.
  EXPECT_TRUE(demo.says("writes: 5: 4 done, 1 refused, 0 failed"));
  EXPECT_TRUE(demo.says("alarms: 4 (4 with an RTU time stamp, 0 untimed) in 4 alarm messages"));
  EXPECT_TRUE(std::regex_search(
      demo.out,
      std::regex(
          R"(RTU 21 \(WELLS\): \d+ communication errors, 0 time-outs; failing from 20\.\d+ s to 35\.\d+ s)")));
  EXPECT_TRUE(demo.says("gates that never got a value: none"));

  // The same story every time: a second run differs only in its directory's name.
  const Outcome again = run(demoPlant());
  auto story = [](const std::string& text) {
    return std::regex_replace(text, std::regex("dedado-run-[A-Za-z0-9]{6}"), "dedado-run-X");
  };
  EXPECT_EQ(story(again.out), story(demo.out));
}

TEST_F(MainJob, ABrokenExpectationFailsTheRunAndIsNamedWithWhatHappenedInstead) {
  struct Case {
    std::string from;
    std::string to;
    std::string named;
    std::string why;
  };
  const Case cases[] = {
      {"result = \"refused\"", "result = \"done\"",
       "the scenario's write to gate 8 COMP_RECYCLE answers done", "it answered refused at 15."},
      {"stamp = 2025-03-01T08:00:12.500", "stamp = 2025-03-01T08:00:12.501",
       "an alarm for gate 11 TK1_HIGH with 1, RTU time 2025-03-01T08:00:12.501",
       "the last: gate 11 TK1_HIGH 1, RTU time 2025-03-01T08:00:12.500"},
      {"host_value = 0.15", "host_value = 150.0", "host value 150",
       "answered done with 150, host value 0.15"},
      {"flags = \"MQ\"", "flags = \"M\"", "flags M", "answered done with 1, flags MQ"},
      {"after = 47\nby = 60", "after = 41\nby = 60", "every plain gate of RTU 7 (COMP)",
       "elements refused in the window, the first at 41."},
      {"kind = \"outage\"\nrtu = \"WELLS\"\nafter = 20\nby = 45",
       "kind = \"outage\"\nrtu = \"WELLS\"\nafter = 20\nby = 30", "is back by 30 s",
       "failing from 20.184 s, back only at 35.184 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    std::string plant = demoPlant();
    const auto at = plant.find(c.from);
    ASSERT_NE(at, std::string::npos);
    plant.replace(at, c.from.size(), c.to);
    const Outcome broken = run(plant);
    EXPECT_EQ(broken.code, EXIT_FAILED);
    EXPECT_TRUE(broken.says("FAILED: 1 of 14 expectations does not hold:")) << broken.out;
    const auto verdict = broken.out.substr(broken.out.find("FAILED: 1 of 14"));
    EXPECT_NE(verdict.find(c.named), std::string::npos) << verdict;
    EXPECT_NE(verdict.find(c.why), std::string::npos) << verdict;
  }
}

TEST_F(MainJob, PlantMistakesAreUsageErrorsAndGateIdsAreNeverCut) {
  const std::string gate = "[[gate]]\nid = 70000\nname = \"FAR\"\naddress = \"!T\"\n";
  const Outcome far = run(gate);
  EXPECT_EQ(far.code, EXIT_USAGE);
  EXPECT_NE(far.errors.find(":1:1: gate id 70000 does not fit the host's 16-bit gate ids (0 to "
                            "65535)"),
            std::string::npos)
      << far.errors;
  EXPECT_EQ(far.out, "") << "nothing runs";

  // Ids the host can carry but the driver's table cannot: the driver's own refusal shows.
  const Outcome beyond =
      run("[[rtu]]\nname = \"R1\"\naddress = 7\n  [[rtu.signal]]\n  name = \"A.B.C\"\n  msd = 1\n"
          "[[gate]]\nid = 40000\nname = \"BEYOND\"\naddress = \"R1:A.B.C\"\n");
  EXPECT_EQ(beyond.code, EXIT_PASSED) << beyond.errors;
  EXPECT_TRUE(beyond.says("address of gate 40000 BEYOND \"R1:A.B.C\" refused"));
  EXPECT_TRUE(
      beyond.says("gate 40000 BEYOND \"R1:A.B.C\": DedADO: Warning - Gates limitation (32768)"));
  EXPECT_TRUE(beyond.says("the plant states no expectations: nothing was checked"));

  const Outcome bad = run("[[expect]]\nkind = \"read\"\ngate = 3\nresult = \"done\"\n");
  EXPECT_EQ(bad.code, EXIT_USAGE);
  EXPECT_NE(bad.errors.find("expectation names unknown gate 3"), std::string::npos);
}

TEST_F(MainJob, AKeptDirectorySaysWhatTheDriverLoadsAndFreshClearsIt) {
  RunOptions options;
  options.directory = (directory_.path() / "kept").string();
  const Outcome first = run(demoPlant(), options);
  EXPECT_EQ(first.code, EXIT_PASSED);
  EXPECT_TRUE(first.says("a new directory, kept after the run"));
  EXPECT_TRUE(first.says("QelMSD.dat: none"));
  ASSERT_TRUE(std::filesystem::exists(directory_.path() / "kept" / "QelMSD.dat"));

  const Outcome second = run(demoPlant(), options);
  EXPECT_TRUE(second.says("kept: the driver's files of earlier runs there are used"));
  EXPECT_TRUE(std::regex_search(
      second.out,
      std::regex(
          R"(QelMSD\.dat from an earlier run \(written [0-9-]+ [0-9:]+, 393216 bytes\): the driver loads 16 gate records with MSDs, of RTUs 7, 12 and 21)")))
      << second.out.substr(0, 2000);
  EXPECT_TRUE(second.says("driver  DedADO: Read Bristol database from file !!"));

  options.fresh = true;
  const Outcome fresh = run(demoPlant(), options);
  EXPECT_EQ(fresh.code, EXIT_PASSED);
  EXPECT_TRUE(fresh.says("--fresh: removed 2 of the driver's files"));
  EXPECT_TRUE(fresh.says("QelMSD.dat: none"));
}

TEST_F(MainJob, APlantOfTheDriversFullSizeRunsWithProgressAndEndsWithinItsScan) {
  RunOptions options;
  options.seconds = 40;
  const Outcome large = run(generatePlant({256, 128}), options);
  ASSERT_EQ(large.code, EXIT_PASSED) << large.errors << large.out.substr(large.out.size() - 3000);
  EXPECT_TRUE(large.says("256 RTUs, 32768 gates"));
  EXPECT_TRUE(large.says("compiling: 16384 of 32768 addresses"));
  EXPECT_TRUE(large.says("VPI_ADDRESS: 32768 of 32768 addresses accepted"));
  EXPECT_TRUE(large.says("warning: scan 1 takes longer than the scan period of 1 s"));
  EXPECT_TRUE(large.says("first scan: 4096 of 32768 gates read"));
  EXPECT_TRUE(large.says("the run ends during scan 1"));
  const auto end = large.timeOf("the run ends during scan 1");
  ASSERT_TRUE(end);
  EXPECT_GE(*end, 40000u);
  EXPECT_LT(*end, 40100u) << "--seconds holds within the scan";
  EXPECT_TRUE(large.says("write 42 to gate 1 R001_S2\n")) << "on time, between two reads";
  EXPECT_TRUE(
      std::regex_search(large.out, std::regex(R"(gates that never got a value: 2\d{4}: )")));
  EXPECT_TRUE(large.says("all 255 RTUs more: no communication error") ||
              large.says("255 RTUs more: no communication error"));
}

TEST_F(MainJob, LateWritesSayHowLateAndWritesTheRunNeverReachesAreSaid) {
  const std::string plant = R"(
[[rtu]]
name = "R1"
address = 7
  [[rtu.signal]]
  name = "A.B.C"
  msd = 1
  [[rtu.signal]]
  name = "A.B.D"
  msd = 2
[[gate]]
id = 1
name = "SET"
address = "R1:A.B.C"
[[gate]]
id = 2
name = "OTHER"
address = "R1:A.B.D"
[[event]]
at = 2.4
action = "lose_replies"
rtu = "R1"
count = 1
[[event]]
at = 2.5
action = "write"
gate = 1
value = 5
[[event]]
at = 3
action = "write"
gate = 2
value = 6
[[event]]
at = 100
action = "write"
gate = 1
value = 7
[[expect]]
kind = "write"
gate = 1
at = 2.5
result = "failed"
[[expect]]
kind = "write"
gate = 2
result = "done"
)";
  RunOptions options;
  options.seconds = 20;
  const Outcome late = run(plant, options);
  EXPECT_EQ(late.code, EXIT_PASSED) << late.out;
  EXPECT_TRUE(std::regex_search(
      late.out, std::regex(R"(write 6 to gate 2 OTHER, 4\.5\d* s late \(scheduled at 3 s\))")))
      << late.out;
  EXPECT_TRUE(
      late.says("the write of 7 to gate 1 SET scheduled at 100 s is never played: the run "
                "ends first"));
  EXPECT_TRUE(late.says("never played (the run ended first): gate 1 SET at 100 s"));
  EXPECT_TRUE(
      std::regex_search(late.out, std::regex(R"(late: gate 2 OTHER at 3 s \(4\.5\d* s late\))")));
}

TEST_F(MainJob, CtrlCEndsTheRunInOrderWithItsSummary) {
  catchInterrupt();
  std::raise(SIGINT);  // noted only: the run stops at its first step
  const Outcome interrupted = run(demoPlant());
  EXPECT_EQ(interrupted.code, EXIT_INTERRUPTED);
  EXPECT_TRUE(interrupted.says("interrupted (Ctrl-C): the run ends here"));
  EXPECT_TRUE(interrupted.says("driver  DedADO: ShutDown Receive thread"));
  EXPECT_TRUE(interrupted.says("\nsummary\n"));
  EXPECT_TRUE(interrupted.says("interrupted: the verdict covers the run up to"));
}

}  // namespace
}  // namespace dedado::tools
