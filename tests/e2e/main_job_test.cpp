// The main job as a user meets it, run in-process on the test clock: the demo plant's story and
// verdict, the same story on every run, a broken expectation named and failing the run, plant
// mistakes as usage errors, what a kept directory gives the driver, a plant of the driver's full
// size within bounded work, late and unplayed writes, Ctrl-C, the formats for scripts, and the
// live view doing the same run as the lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

#include "ops/plant_generator.h"
#include "output/interrupt.h"
#include "run/run_command.h"
#include "support/fresh_directory.h"
#include "support/json_reader.h"
#include "virtual_run.h"

namespace dedado::tools {
namespace {

// Adds text queries over a run's captured standard output `out`. `says` is a plain substring test,
// so a wanted text passes wherever it appears, even inside a longer line or across a line break
// written into the pattern.
struct Outcome : VirtualRun {
  bool says(const std::string& text) const { return out.find(text) != std::string::npos; }
  // The clock time of the first timeline line that holds `text`, in milliseconds.
  std::optional<std::uint64_t> timeOf(const std::string& text) const {
    std::istringstream lines(out);
    std::string line;
    // Matches the stamp that opens a timeline line, for example "[  20.000 s]", whose groups are
    // 20 and 000; the spaces are the padding before the seconds.
    static const std::regex stamp(R"(^\[ *(\d+)\.(\d{3}) s\])");
    while (std::getline(lines, line)) {
      std::smatch match;
      // A line counts only if it holds the text and also starts with a stamp, so summary lines
      // that repeat the same words are passed over.
      if (line.find(text) == std::string::npos || !std::regex_search(line, match, stamp)) continue;
      // Seconds times 1000 plus the three millisecond digits: "[  35.184 s]" gives 35 * 1000 + 184
      // = 35184.
      return std::stoull(match[1].str()) * 1000 + std::stoull(match[2].str());
    }
    // No timeline line holds the text; callers assert on the optional before they read it.
    return std::nullopt;
  }
};

// Reads the demo plant as text from the examples directory compiled in as DEDADO_EXAMPLES_DIR.
// Tests edit that text before they run it.
std::string demoPlant() {
  std::ifstream file(DEDADO_EXAMPLES_DIR "/demo-plant.toml");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test gets its own fresh directory. Every run in a test writes its plant to the same
// plant.toml there, replacing the previous run's plant.
class MainJob : public ::testing::Test {
 protected:
  // The temporary ofstream is flushed and closed at the end of its statement, so the plant file is
  // complete before runVirtually reads it. Options left at their defaults come from RunOptions.
  Outcome run(const std::string& plantText, RunOptions options = {}) {
    std::ofstream(plantPath_) << plantText;
    return Outcome{runVirtually(std::move(options), plantPath_.string())};
  }

  // Must stay declared before plantPath_: members are built in declaration order, and plantPath_'s
  // initializer calls directory_.path().
  test::FreshDirectory directory_;
  std::filesystem::path plantPath_ = directory_.path() / "plant.toml";
};

// Runs the demo twice and checks the second run tells the same story. Between the two checks it
// covers each part of the text output: what the driver was given, the timeline, the folded repeats
// and the summary.
TEST_F(MainJob, TheDemoPlantTellsItsStoryAndEveryExpectationHolds) {
  const Outcome demo = run(demoPlant());
  ASSERT_EQ(demo.code, EXIT_PASSED) << demo.out << demo.errors;
  EXPECT_TRUE(demo.says("PASSED: all 14 expectations hold"));
  // What the driver was given, first.
  EXPECT_TRUE(demo.says("a fresh directory of this run, removed at its end"));
  // The configuration as the lines written (joined on one line it would read as a file the
  // driver reads differently).
  EXPECT_TRUE(demo.says("  dedADO.int written, 2 lines:\n    ALARM=ON\n    RBE=ON,10\n"));
  // The fresh directory holds no database file, so every gate's MSD must be learnt by its signal
  // name.
  EXPECT_TRUE(demo.says("QelMSD.dat: none, so the driver learns every MSD by name"));
  // The scenario's own events, values as sent and as taken, alarms with their RTU time stamps.
  EXPECT_TRUE(demo.says("plant   RTU 21 (WELLS) goes offline"));
  // Scaling shows both sides: the RTU sends 150 and the host takes 0.15.
  EXPECT_TRUE(demo.says("value   gate 13 W1_FLOW: RTU 150 -> host 0.15"));
  EXPECT_TRUE(demo.says("alarm   gate 11 TK1_HIGH: 1, RTU time 2025-03-01T08:00:12.500"));
  EXPECT_TRUE(demo.says("bit gate 17 COMP_RUN_M (M bit of COMP:COMP.RUN.ST): 0 -> 1"));
  EXPECT_TRUE(demo.says("reads of 6 gates: done -> failed (communication)"));
  EXPECT_TRUE(demo.says("read of gate 8 COMP_RECYCLE: done -> pending (no value yet)"));
  // RTUs by name, codes explained, repeats folded.
  EXPECT_TRUE(
      demo.says("DedADO: Sent RBE Init Request to RTU 15   [RTU 21 (WELLS); the driver "
                "writes this address in hexadecimal]"));
  // An element error's code is explained once, in the summary, not on every line that reports it.
  EXPECT_TRUE(demo.says("driver  DedADO: Can not Write Value (MI) for gate COMP_RECYCLE(6)\n"));
  // The element error's code is printed on the driver line without its explanation; the
  // explanation appears once, in the summary count below.
  EXPECT_TRUE(demo.says("driver  DedADO: Can not find tag for gate COMP_SUCT_PRESS (4)\n"));
  EXPECT_TRUE(
      demo.says("    1 x code 6 (the RTU refused the write (MI: inhibited or read-only), the one "
                "code the driver's documents name)\n"));
  EXPECT_TRUE(
      demo.says("    60 x code 4 (the request's signal database version is not the RTU's; the "
                "simulated RTU's own choice of code)\n"));
  // Counts every occurrence of `text` in the output, restarting each search one character past the
  // previous hit.
  const auto times = [&](const std::string& text) {
    std::size_t count = 0;
    for (auto at = demo.out.find(text); at != std::string::npos; at = demo.out.find(text, at + 1)) {
      ++count;
    }
    return count;
  };
  EXPECT_EQ(times("the simulated RTU's own choice of code"), 1u);
  EXPECT_EQ(times("the one code the driver's documents name"), 1u);
  // Repeated comm errors of RTU 21 are folded into one line that gives how many more there were
  // and the span of seconds they came in.
  EXPECT_TRUE(
      std::regex_search(demo.out, std::regex(R"(x\d+ more between 20\.\d s and 3\d\.\d s: )"
                                             R"(driver  DedADO: Got Comm Error for RTU 21)")));
  // Lines carry the time things happened: the RTU's answer to a read at its latency, not when the
  // host next looked.
  const auto offline = demo.timeOf("RTU 21 (WELLS) goes offline");
  // The outage is scheduled at 20 s, so `offline` must be 20000 ms. The first error must come
  // after it and before 21100 ms.
  const auto firstError = demo.timeOf("Got Comm Error for RTU 21");
  ASSERT_TRUE(offline && firstError);
  EXPECT_EQ(*offline, 20000u);
  EXPECT_GT(*firstError, *offline);
  EXPECT_LT(*firstError, *offline + 1100) << "within a scan of the outage";
  // The summary.
  EXPECT_TRUE(demo.says("writes: 5: 4 done, 1 refused, 0 failed"));
  // Four alarms arrive in four alarm messages, and each carries its RTU time stamp.
  EXPECT_TRUE(demo.says("alarms: 4 (4 with an RTU time stamp, 0 untimed) in 4 alarm messages"));
  // The outage span in the summary is matched loosely: failing from 20.x s until 35.x s.
  EXPECT_TRUE(std::regex_search(
      demo.out,
      std::regex(
          R"(RTU 21 \(WELLS\): \d+ communication errors, 0 time-outs; failing from 20\.\d+ s to 35\.\d+ s)")));
  EXPECT_TRUE(demo.says("gates that never got a value: none"));

  // The same story every time: a second run differs only in its directory's name.
  const Outcome again = run(demoPlant());
  // Replaces the run directory's name, which holds a number and six letters or digits that differ
  // between runs, so two outputs can be compared whole.
  auto story = [](const std::string& text) {
    return std::regex_replace(text, std::regex("dedado-run-[0-9]+-[A-Za-z0-9]{6}"), "dedado-run-X");
  };
  EXPECT_EQ(story(again.out), story(demo.out));
}

// Each case breaks exactly one of the demo's 14 expectations by swapping one piece of the plant
// text. The verdict must then fail and say what happened instead.
TEST_F(MainJob, ABrokenExpectationFailsTheRunAndIsNamedWithWhatHappenedInstead) {
  struct Case {
    std::string from;
    std::string to;
    std::string named;
    std::string why;
  };
  // `from` is the exact demo text to replace, `to` its broken form, `named` how the verdict names
  // the expectation, and `why` what the verdict reports as happening instead.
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
    // Only the first occurrence of `from` is replaced. The ASSERT stops the case if the demo no
    // longer holds that text.
    const auto at = plant.find(c.from);
    ASSERT_NE(at, std::string::npos);
    plant.replace(at, c.from.size(), c.to);
    const Outcome broken = run(plant);
    EXPECT_EQ(broken.code, EXIT_FAILED);
    // The count stays at 14 because each edit changes a value or a time, never the number of
    // expectations.
    EXPECT_TRUE(broken.says("FAILED: 1 of 14 expectations does not hold: line ")) << broken.out;
    // Each expectation is listed once, the failed one with what happened instead.
    const auto verdict = broken.out.substr(broken.out.find("\nverdict\n"));
    // The first and last positions of "  FAILED " are equal only when the marker appears once, or
    // not at all; the `named` check below rules out "not at all".
    EXPECT_EQ(verdict.find("  FAILED "), verdict.rfind("  FAILED ")) << verdict;
    EXPECT_NE(verdict.find(c.named), std::string::npos) << verdict;
    EXPECT_NE(verdict.find(c.why), std::string::npos) << verdict;
  }
}

// Covers two kinds of bad ids and one dangling reference. A gate id too large for 16 bits and an
// expectation naming an unknown gate are usage errors. An id that fits 16 bits but exceeds the
// driver's table still runs.
TEST_F(MainJob, PlantMistakesAreUsageErrorsAndGateIdsAreNeverCut) {
  // 70000 is above 65535, the largest value 16 bits can hold.
  const std::string gate = "[[gate]]\nid = 70000\nname = \"FAR\"\naddress = \"!T\"\n";
  const Outcome far = run(gate);
  EXPECT_EQ(far.code, EXIT_USAGE);
  EXPECT_NE(far.errors.find(":1:1: gate id 70000 does not fit the host's 16-bit gate ids (0 to "
                            "65535)"),
            std::string::npos)
      << far.errors;
  // A usage error is reported before anything runs, so standard output stays empty.
  EXPECT_EQ(far.out, "") << "nothing runs";

  // Ids the host can carry but the driver's table cannot: the driver's own refusal shows.
  const Outcome beyond =
      run("[[rtu]]\nname = \"R1\"\naddress = 7\n  [[rtu.signal]]\n  name = \"A.B.C\"\n  msd = 1\n"
          "[[gate]]\nid = 40000\nname = \"BEYOND\"\naddress = \"R1:A.B.C\"\n");
  // Id 40000 fits the host's 16 bits but is beyond the driver's 32768 gates. The run still passes:
  // the driver refuses the address and logs its own warning. With no [[expect]] tables there is
  // nothing to fail.
  EXPECT_EQ(beyond.code, EXIT_PASSED) << beyond.errors;
  EXPECT_TRUE(beyond.says("address of gate 40000 BEYOND \"R1:A.B.C\" refused"));
  EXPECT_TRUE(
      beyond.says("gate 40000 BEYOND \"R1:A.B.C\": DedADO: Warning - Gates limitation (32768)"));
  EXPECT_TRUE(beyond.says("the plant states no expectations: nothing was checked"));

  // The plant defines no gates at all, so gate 3 is unknown.
  const Outcome bad = run("[[expect]]\nkind = \"read\"\ngate = 3\nresult = \"done\"\n");
  EXPECT_EQ(bad.code, EXIT_USAGE);
  EXPECT_NE(bad.errors.find("expectation names unknown gate 3"), std::string::npos);
}

// Three runs share one kept directory: the first creates it, the second loads what the first
// saved, and the third clears it with fresh.
TEST_F(MainJob, AKeptDirectorySaysWhatTheDriverLoadsAndFreshClearsIt) {
  RunOptions options;
  // The kept directory lies inside the fixture's fresh directory, so it goes away with it after
  // the test.
  options.directory = (directory_.path() / "kept").string();
  const Outcome first = run(demoPlant(), options);
  EXPECT_EQ(first.code, EXIT_PASSED);
  EXPECT_TRUE(first.says("a new directory, kept after the run"));
  EXPECT_TRUE(first.says("QelMSD.dat: none"));
  ASSERT_TRUE(std::filesystem::exists(directory_.path() / "kept" / "QelMSD.dat"));

  const Outcome second = run(demoPlant(), options);
  EXPECT_TRUE(second.says("kept: the driver's files of earlier runs there are used"));
  // 393216 bytes is 32768 records of 12 bytes. Only the records the demo's gates filled, 16 of
  // them, hold MSDs.
  EXPECT_TRUE(std::regex_search(
      second.out,
      std::regex(
          R"(QelMSD\.dat from an earlier run \(written [0-9-]+ [0-9:]+, 393216 bytes\): the driver loads 16 gate records with MSDs, of RTUs 7, 12 and 21)")))
      << second.out.substr(0, 2000);
  EXPECT_TRUE(second.says("driver  DedADO: Read Bristol database from file !!"));

  // Reuses the same kept directory. fresh removes the files the earlier runs left, so the driver
  // again finds no database.
  options.fresh = true;
  const Outcome fresh = run(demoPlant(), options);
  EXPECT_EQ(fresh.code, EXIT_PASSED);
  EXPECT_TRUE(fresh.says("--fresh: removed 2 of the driver's files"));
  EXPECT_TRUE(fresh.says("QelMSD.dat: none"));
}

// Checks that a plant filling the driver's whole gate table runs, reports progress, and stops on
// time even in the middle of a scan.
TEST_F(MainJob, APlantOfTheDriversFullSizeRunsWithProgressAndEndsWithinItsScan) {
  RunOptions options;
  options.seconds = 40;
  // 256 RTUs of 128 gates each give 256 * 128 = 32768 gates, exactly the driver's table size.
  const Outcome large = run(generatePlant({256, 128}), options);
  ASSERT_EQ(large.code, EXIT_PASSED) << large.errors << large.out.substr(large.out.size() - 3000);
  EXPECT_TRUE(large.says("256 RTUs, 32768 gates"));
  // The halfway point of compiling is reported: 16384 of 32768 addresses.
  EXPECT_TRUE(large.says("compiling: 16384 of 32768 addresses"));
  EXPECT_TRUE(large.says("VPI_ADDRESS: 32768 of 32768 addresses accepted"));
  EXPECT_TRUE(large.says("warning: scan 1 takes longer than the scan period of 1 s"));
  // Within 40 s only the first 4096 gates get read, because the first scan takes far longer than
  // its 1 s period.
  EXPECT_TRUE(large.says("first scan: 4096 of 32768 gates read"));
  EXPECT_TRUE(large.says("the run ends during scan 1"));
  const auto end = large.timeOf("the run ends during scan 1");
  ASSERT_TRUE(end);
  // The run must stop between 40000 and 40099 ms, within 100 ms of the --seconds limit, although
  // scan 1 has not finished.
  EXPECT_GE(*end, 40000u);
  EXPECT_LT(*end, 40100u) << "--seconds holds within the scan";
  // The line ends right after the gate name with no "late" note, so the write was played at its
  // scheduled time.
  EXPECT_TRUE(large.says("write 42 to gate 1 R001_S2\n")) << "on time, between two reads";
  // The never-read count has five digits starting with 2, between 20000 and 29999.
  EXPECT_TRUE(
      std::regex_search(large.out, std::regex(R"(gates that never got a value: 2\d{4}: )")));
  // The quiet RTUs are named, the first eight of them, then counted.
  EXPECT_TRUE(std::regex_search(
      large.out, std::regex(R"(\n    255 RTUs: (\d+ \(R\d+\), ){7}\d+ \(R\d+\) and 247 more: )"
                            R"(no communication error)")))
      << large.out.substr(large.out.find("  RTUs:"), 600);
}

// The plant has one RTU with two signals. One reply is lost at 2.4 s, so the write to gate 1 at
// 2.5 s is expected to fail. The write to gate 2, due at 3 s, is played late. The write at 100 s
// lies past the 20 s run.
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
  // Gate 2's write, scheduled at 3 s, is played 4.5 s or more after that time.
  EXPECT_TRUE(std::regex_search(
      late.out, std::regex(R"(write 6 to gate 2 OTHER, 4\.5\d* s late \(scheduled at 3 s\))")))
      << late.out;
  // A write scheduled after the run ends is named twice: once in the timeline and once in the
  // summary's list.
  EXPECT_TRUE(
      late.says("the write of 7 to gate 1 SET scheduled at 100 s is never played: the run "
                "ends first"));
  EXPECT_TRUE(late.says("never played (the run ended first): gate 1 SET at 100 s"));
  EXPECT_TRUE(
      std::regex_search(late.out, std::regex(R"(late: gate 2 OTHER at 3 s \(4\.5\d* s late\))")));
}

TEST_F(MainJob, CtrlCEndsTheRunInOrderWithItsSummary) {
  // Installs the run's interrupt handler before the signal is raised, so the raised SIGINT is
  // recorded instead of ending the test process.
  catchInterrupt();
  std::raise(SIGINT);  // noted only: the run stops at its first step
  const Outcome interrupted = run(demoPlant());
  forgetInterrupt();  // the next test's runs, in the same process on Windows, are not interrupted
  // The interrupted run still stops the driver's receive thread, prints the summary, and limits
  // the verdict to the time run so far.
  EXPECT_EQ(interrupted.code, EXIT_INTERRUPTED);
  EXPECT_TRUE(interrupted.says("interrupted (Ctrl-C): the run ends here"));
  EXPECT_TRUE(interrupted.says("driver  DedADO: ShutDown Receive thread"));
  EXPECT_TRUE(interrupted.says("\nsummary\n"));
  EXPECT_TRUE(interrupted.says("interrupted (Ctrl-C): the verdict covers the run up to"));
}

// ---- the formats for scripts, and the live view ----------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "reads: 1794: 1620 done, 84 pending ...": the numbers of the text summary's line that begins so.
std::vector<std::uint64_t> numbersAfter(const std::string& text, const std::string& start) {
  const auto at = text.find(start);
  std::vector<std::uint64_t> numbers;
  if (at == std::string::npos) return numbers;
  // When no newline follows, find returns npos and the subtraction wraps around, so substr takes
  // the rest of the text.
  const std::string line = text.substr(at, text.find('\n', at) - at);
  static const std::regex number(R"(\d+)");
  for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
    numbers.push_back(std::stoull(it->str()));
  }
  return numbers;
}

// Linear search of the summary's gate table by id, compared as a JSON number. The pointer refers
// into `summary` and stays valid only while it lives. Returns null when no gate has the id.
const test::Json* gateOf(const test::Json& summary, double id) {
  for (const auto& gate : summary["gates"].array()) {
    if (gate["id"].number() == id) return &gate;
  }
  return nullptr;
}

// The demo passes and a copy with one flipped expectation fails. Both are run as text and as JSON,
// and each JSON run must match its text twin.
TEST_F(MainJob, JsonLinesCarryEveryEventAndASummaryThatAgreesWithTheText) {
  std::string broken = demoPlant();
  const std::string from = "result = \"refused\"";
  // The same refused-to-done edit as in the broken-expectation cases, so this run has exactly one
  // failed expectation.
  broken.replace(broken.find(from), from.size(), "result = \"done\"");
  for (const auto& plant : {demoPlant(), broken}) {
    const Outcome text = run(plant);
    RunOptions options;
    options.format = RunFormat::Json;
    const Outcome json = run(plant, options);
    EXPECT_EQ(json.code, text.code) << json.errors;
    SCOPED_TRACE(text.code == EXIT_PASSED ? "the demo" : "a broken expectation");

    // Nothing but JSON on the output: one object a line.
    std::vector<test::Json> objects;
    // Every output line must parse on its own as JSON; the ASSERT stops at the first line that
    // does not.
    for (const auto& line : linesOf(json.out)) {
      std::string why;
      const auto read = test::readJson(line, &why);
      ASSERT_TRUE(read) << why << ": " << line;
      objects.push_back(*read);
    }
    // At least the run header, one event and the summary.
    ASSERT_GE(objects.size(), 3u);
    const test::Json& first = objects.front();
    EXPECT_EQ(first["type"].string(), "run");
    EXPECT_EQ(first["gates"].number(), 30);
    EXPECT_EQ(first["expectations"].number(), 14);
    EXPECT_EQ(first["clock"].string(), "test");
    EXPECT_EQ(first["driver_files"].array()[0].string(), "dedADO.int written, 2 lines");
    ASSERT_EQ(first["config_lines"].array().size(), 2u);
    EXPECT_EQ(first["config_lines"].array()[0].string(), "ALARM=ON");
    EXPECT_EQ(first["config_lines"].array()[1].string(), "RBE=ON,10");
    // The wall clock at the start, with its offset from UTC.
    EXPECT_TRUE(std::regex_match(first["started_at"].string(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << first["started_at"].string();

    // The events, in time order, each as the text timeline has it.
    double last = 0;
    std::size_t events = 0;
    // Walks everything between the first object (the run header) and the last (the summary); each
    // of these must be an event.
    for (std::size_t i = 1; i + 1 < objects.size(); ++i) {
      const test::Json& event = objects[i];
      ASSERT_EQ(event["type"].string(), "event");
      // Events come in non-decreasing time order: equal times are allowed, earlier ones are not.
      EXPECT_GE(event["at_ms"].number(), last);
      last = event["at_ms"].number();
      const std::string category = event["category"].string();
      EXPECT_TRUE(category == "plant" || category == "host" || category == "value" ||
                  category == "alarm" || category == "rtu" || category == "driver")
          << category;
      EXPECT_FALSE(event["text"].string().empty());
      // Rebuilds the text timeline's line: the category padded to 8 columns, then the text.
      // "alarm" gets 3 spaces, giving "alarm   gate 11 ...", and "driver" gets 2.
      const std::string line =
          category + std::string(8 - category.size(), ' ') + event["text"].string();
      EXPECT_TRUE(text.says(line)) << "the text timeline has it too: " << line;
      ++events;
    }
    EXPECT_GT(events, 100u);
    // The alarm's time in ms, read from the text timeline, must equal the at_ms of the matching
    // JSON event exactly.
    const auto alarm = text.timeOf("alarm   gate 11 TK1_HIGH: 1, RTU time 2025-03-01T08:00:12.500");
    ASSERT_TRUE(alarm);
    EXPECT_TRUE(std::ranges::any_of(objects, [&](const test::Json& o) {
      return o["type"].string() == "event" && o["at_ms"].number() == static_cast<double>(*alarm) &&
             o["text"].string() == "gate 11 TK1_HIGH: 1, RTU time 2025-03-01T08:00:12.500";
    }));

    // The summary: the verdict and its expectations, the counts, the gate and RTU tables.
    const test::Json& summary = objects.back();
    EXPECT_EQ(summary["type"].string(), "summary");
    EXPECT_EQ(summary["exit_code"].number(), text.code);
    EXPECT_EQ(summary["verdict"].string(), text.code == EXIT_PASSED ? "passed" : "failed");
    const auto& expectations = summary["expectations"].array();
    ASSERT_EQ(expectations.size(), 14u);
    const auto held = std::ranges::count_if(
        expectations, [](const test::Json& e) { return e["held"].boolean(); });
    // count_if returns a signed count, compared with 14 for the demo or 13 for the broken plant.
    EXPECT_EQ(held, text.code == EXIT_PASSED ? 14 : 13);
    for (const auto& e : expectations) {
      if (!e["held"].boolean()) {
        // The text shows a failed expectation as "FAILED what" and then its detail on the next
        // line, indented 9 spaces.
        EXPECT_TRUE(
            text.says("FAILED " + e["what"].string() + "\n         " + e["detail"].string()));
      }
    }
    // Index 0 is the total; 1, 2 and 3 are done, pending and failed.
    const auto reads = numbersAfter(text.out, "  reads: ");
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(summary["reads"]["done"].number(), static_cast<double>(reads[1]));
    EXPECT_EQ(summary["reads"]["pending"].number(), static_cast<double>(reads[2]));
    EXPECT_EQ(summary["reads"]["failed"].number(), static_cast<double>(reads[3]));
    // "writes: 5: 4 done, 1 refused, 0 failed" gives {5, 4, 1, 0}. Using .at() throws instead of
    // reading past the end if the line is missing.
    const auto writes = numbersAfter(text.out, "  writes: ");
    EXPECT_EQ(summary["writes"]["done"].number(), static_cast<double>(writes.at(1)));
    EXPECT_EQ(summary["writes"]["refused"].number(), static_cast<double>(writes.at(2)));

    ASSERT_EQ(summary["gates"].array().size(), 30u);
    const test::Json* flow = gateOf(summary, 13);
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ((*flow)["name"].string(), "W1_FLOW");
    EXPECT_EQ((*flow)["rtu"].number(), 21);
    EXPECT_EQ((*flow)["rtu_name"].string(), "WELLS");
    EXPECT_EQ((*flow)["read"].string(), "done");
    EXPECT_EQ((*flow)["rtu_value"].number(), 150);
    EXPECT_NEAR((*flow)["host_value"].number(), 0.15, 1e-6);
    EXPECT_EQ((*flow)["msd"].number(), 0x0200);
    EXPECT_EQ((*flow)["flags"].string(), "");
    const test::Json* running = gateOf(summary, 5);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ((*running)["flags"].string(), "MQ");
    const test::Json* discharge = gateOf(summary, 2);
    ASSERT_NE(discharge, nullptr);
    EXPECT_EQ((*discharge)["last_alarm"]["rtu_time"].string(), "2025-03-01T08:00:08.000");
    EXPECT_EQ((*discharge)["last_alarm"]["value"].number(), 1455);
    EXPECT_TRUE((*gateOf(summary, 28))["last_alarm"].isNull());

    // The RTU's own number is picked up too: "RTU 21 (WELLS): n communication errors" gives {21,
    // n, ...}, so the error count sits at index 1.
    const auto wellsErrors = numbersAfter(text.out, "    RTU 21 (WELLS): ");
    ASSERT_FALSE(wellsErrors.empty());
    const auto& rtus = summary["rtus"].array();
    const auto wells = std::ranges::find_if(
        rtus, [](const test::Json& r) { return r["name"].string() == "WELLS"; });
    ASSERT_NE(wells, rtus.end());
    EXPECT_EQ((*wells)["comm_errors"].number(), static_cast<double>(wellsErrors[1]));
    EXPECT_TRUE((*wells)["online"].boolean()) << "back by the end";
    EXPECT_EQ((*wells)["rbe_rate_s"].number(), 10);
    ASSERT_EQ((*wells)["outages"].array().size(), 1u);
    // The outage starts at 20184 ms, matching the text verdict's "failing from 20.184 s".
    EXPECT_EQ((*wells)["outages"].array()[0]["from_ms"].number(), 20184);
  }
}

// A CSV record per line, fields quoted as RFC 4180 has them (no line breaks inside fields here).
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Gate 1's name holds a comma and quotes, to test CSV quoting. Gate 2 points at a signal that R1
// lacks.
TEST_F(MainJob, CsvIsTheGateTableWithItsNamesQuotedAndTheVerdictBeside) {
  const std::string plant = R"(
[[rtu]]
name = "R1"
address = 7
  [[rtu.signal]]
  name = "A.B.C"
  msd = 0x31
  value = 12.5
[[gate]]
id = 1
name = "FLOW, \"NORTH\""
address = "R1:A.B.C"
[[gate]]
id = 2
name = "PLAIN"
address = "R1:NO.SUCH.SIG"
[[expect]]
kind = "read"
gate = 1
result = "done"
value = 12.5
)";
  RunOptions options;
  options.seconds = 5;
  const Outcome text = run(plant, options);
  options.format = RunFormat::Csv;
  const Outcome csv = run(plant, options);
  EXPECT_EQ(csv.code, EXIT_PASSED);
  EXPECT_EQ(csv.code, text.code);
  // In CSV format the verdict goes to the error stream, leaving standard output to the table
  // alone.
  EXPECT_NE(csv.errors.find("PASSED: all 1 expectations hold"), std::string::npos) << csv.errors;

  const auto lines = linesOf(csv.out);
  // One header line and one row for each of the plant's two gates.
  ASSERT_EQ(lines.size(), 3u) << csv.out;
  const auto header = csvFields(lines[0]);
  EXPECT_EQ(lines[0],
            "gate,name,address,rtu,rtu_name,kind,read,rtu_value,host_value,raw_value,msd,flags,"
            "updated_at_ms,values,last_alarm_value,last_alarm_rtu_time,last_alarm_at_ms");
  // The first 34 characters: the name is quoted with its inner quotes doubled, while the address,
  // which has no comma or quote, stays bare.
  EXPECT_EQ(lines[1].substr(0, 34), "1,\"FLOW, \"\"NORTH\"\"\",R1:A.B.C,7,R1,");
  std::map<std::string, std::string> flow;
  const auto fields = csvFields(lines[1]);
  ASSERT_EQ(fields.size(), header.size());
  // Pairs each field with its column name by position, which is why the field count must match the
  // header's.
  for (std::size_t i = 0; i < header.size(); ++i) flow[header[i]] = fields[i];
  EXPECT_EQ(flow["name"], "FLOW, \"NORTH\"");
  EXPECT_EQ(flow["read"], "done");
  EXPECT_EQ(flow["rtu_value"], "12.5");
  EXPECT_EQ(flow["host_value"], "12.5");
  // An MSD given as 0x31 in the plant is written in decimal: 3 * 16 + 1 = 49.
  EXPECT_EQ(flow["msd"], "49");
  EXPECT_EQ(flow["flags"], "");
  EXPECT_EQ(flow["last_alarm_value"], "") << "no alarm";
  const auto plain = csvFields(lines[2]);
  ASSERT_EQ(plain.size(), header.size());
  EXPECT_EQ(plain[1], "PLAIN");
  // Column 6 is `read` (gate, name, address, rtu, rtu_name, kind, read).
  EXPECT_NE(plain[6], "done") << "the RTU has no such signal";
}

// The lines run and the live run get separate kept directories, so each saves its own database and
// the two files can be compared.
TEST_F(MainJob, TheLiveViewDoesTheSameRunAndLeavesItsLastScreen) {
  RunOptions options;
  options.directory = (directory_.path() / "lines").string();
  const Outcome lines = run(demoPlant(), options);
  options.directory = (directory_.path() / "live").string();
  options.view = RunView::Live;
  const Outcome live = run(demoPlant(), options);

  EXPECT_EQ(live.code, lines.code);
  // Only the part from the summary on is compared, because before it the live view draws screens
  // where the lines view writes the timeline.
  auto fromSummary = [](const std::string& out) { return out.substr(out.find("\nsummary\n")); };
  EXPECT_EQ(fromSummary(live.out), fromSummary(lines.out)) << "the same summary and verdict";
  auto bytes = [&](const char* kept) {
    std::ifstream file(directory_.path() / kept / "QelMSD.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  // 32768 records of 12 bytes.
  EXPECT_EQ(bytes("live").size(), 393216u);
  EXPECT_EQ(bytes("live"), bytes("lines")) << "the same MSD database saved";

  // The last screen before the summary: no timeline lines, and no colour off a terminal.
  const std::string screen = live.out.substr(0, live.out.find("\nsummary\n"));
  // Each redraw starts with this header, so its last occurrence begins the final screen.
  const auto last = screen.rfind("dedado run  plant ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(screen.find("ended at 70 s", last), std::string::npos);
  EXPECT_NE(screen.find("   13 W1_FLOW          WELLS:W1.FLOW.PV     21 WELLS done          150"
                        "       0.15 0x0200 none",
                        last),
            std::string::npos)
      << screen.substr(last);
  EXPECT_NE(screen.find("       21 WELLS       online", last), std::string::npos);
  EXPECT_EQ(live.out.find("\x1b[1m"), std::string::npos) << "no colour when not on a terminal";
  // Two timeline lines in a row stamped at 20 s would mean lines from the timeline got into the
  // live output.
  EXPECT_EQ(live.out.find("[  20.000 s] plant   RTU 21 (WELLS) goes offline\n"
                          "[  20.000 s]"),
            std::string::npos);
  EXPECT_NE(live.out.find("\x1b[?25h"), std::string::npos) << "the cursor given back";

  // On a terminal there is colour, unless NO_COLOR says no.
  options.outputIsTerminal = true;
  // fresh clears the files the previous live run left in the same kept directory, so this run
  // starts as that one did.
  options.fresh = true;
  // Any SGR escape sequence, such as "\x1b[1m" or "\x1b[0;32m", counts as colour.
  EXPECT_TRUE(std::regex_search(run(demoPlant(), options).out, std::regex("\x1b\\[[0-9;]*m")));
  options.noColor = true;
  const Outcome noColour = run(demoPlant(), options);
  EXPECT_FALSE(std::regex_search(noColour.out, std::regex("\x1b\\[[0-9;]*m")));
}

// ---- the facts in fields, for scripts ------------------------------------------------------

// The JSON objects of a run, one a line.
std::vector<test::Json> objectsOf(const std::string& out) {
  // Unlike the loop in the JSON lines test, a line that does not parse fails the test but is
  // skipped, so later checks still run on the objects that did parse.
  std::vector<test::Json> objects;
  for (const auto& line : linesOf(out)) {
    std::string why;
    auto read = test::readJson(line, &why);
    EXPECT_TRUE(read) << why << ": " << line;
    if (read) objects.push_back(std::move(*read));
  }
  return objects;
}

// Returns the first event whose text contains `text`, or null if none does.
const test::Json* eventWith(const std::vector<test::Json>& objects, const std::string& text) {
  for (const auto& o : objects) {
    if (o["type"].string() == "event" && o["text"].string().find(text) != std::string::npos) {
      return &o;
    }
  }
  return nullptr;
}

TEST_F(MainJob, JsonEventsAndExpectationsCarryTheirFactsInFields) {
  RunOptions options;
  options.format = RunFormat::Json;
  const Outcome json = run(demoPlant(), options);
  ASSERT_EQ(json.code, EXIT_PASSED) << json.errors;
  const auto objects = objectsOf(json.out);
  ASSERT_GE(objects.size(), 3u);

  // An alarm: its gate and RTU by number and name, the value as sent and as taken, and the RTU's
  // time stamp with the offset from UTC of the time zone it was taken in.
  const test::Json* alarm = eventWith(objects, "gate 11 TK1_HIGH: 1, RTU time");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ((*alarm)["kind"].string(), "alarm");
  EXPECT_EQ((*alarm)["gate"].number(), 11);
  EXPECT_EQ((*alarm)["gate_name"].string(), "TK1_HIGH");
  EXPECT_EQ((*alarm)["rtu"].number(), 12);
  EXPECT_EQ((*alarm)["rtu_name"].string(), "TK3");
  EXPECT_EQ((*alarm)["raw_value"].number(), 1);
  EXPECT_EQ((*alarm)["host_value"].number(), 1);
  // The RTU time must end with an offset from UTC such as +01:00, not a bare local time.
  EXPECT_TRUE(std::regex_match((*alarm)["rtu_time"].string(),
                               std::regex(R"(2025-03-01T08:00:12\.500[+-]\d\d:\d\d)")))
      << (*alarm)["rtu_time"].string();

  // A value scaled by the host: both values.
  const test::Json* flow = eventWith(objects, "gate 13 W1_FLOW: RTU 150 -> host 0.15");
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ((*flow)["raw_value"].number(), 150);
  EXPECT_NEAR((*flow)["host_value"].number(), 0.15, 1e-9);

  // A write's outcome, and the element error the RTU refused it with.
  const test::Json* refused = eventWith(objects, "write to gate 8 COMP_RECYCLE: refused");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ((*refused)["write_outcome"].string(), "refused");
  EXPECT_EQ((*refused)["gate"].number(), 8);
  const test::Json* mi = eventWith(objects, "Can not Write Value (MI)");
  ASSERT_NE(mi, nullptr);
  // The MI refusal carries element error 6 and the number of the refusing RTU, 7.
  EXPECT_EQ((*mi)["element_error"].number(), 6);
  EXPECT_EQ((*mi)["rtu"].number(), 7);
  const test::Json* stale = eventWith(objects, "Can not find tag for gate COMP_ESD (4)");
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ((*stale)["element_error"].number(), 4);
  // A line that names an RTU by number carries it.
  const test::Json* commError = eventWith(objects, "Got Comm Error for RTU 21");
  ASSERT_NE(commError, nullptr);
  EXPECT_EQ((*commError)["rtu"].number(), 21);
  EXPECT_EQ((*commError)["rtu_name"].string(), "WELLS");
  // A comm error has no element error: the field is null, not 0.
  EXPECT_TRUE((*commError)["element_error"].isNull());

  // Expectations: their line in the plant file, kind, gate or RTU, and outcome.
  const test::Json& summary = objects.back();
  const auto& expectations = summary["expectations"].array();
  ASSERT_EQ(expectations.size(), 14u);
  EXPECT_EQ(expectations[0]["line"].number(), 443);
  EXPECT_EQ(expectations[0]["kind"].string(), "write");
  EXPECT_EQ(expectations[0]["gate"].number(), 4);
  EXPECT_EQ(expectations[0]["outcome"].string(), "held");
  const auto outage = std::ranges::find_if(
      expectations, [](const test::Json& e) { return e["kind"].string() == "outage"; });
  ASSERT_NE(outage, expectations.end());
  EXPECT_EQ((*outage)["rtu"].number(), 21);
  EXPECT_EQ((*outage)["rtu_name"].string(), "WELLS");
  EXPECT_TRUE((*outage)["gate"].isNull());

  // A gate of no RTU (!T) has none, not RTU 0 named "".
  const test::Json* timeSync = gateOf(summary, 28);
  ASSERT_NE(timeSync, nullptr);
  EXPECT_TRUE((*timeSync)["rtu"].isNull());
  EXPECT_TRUE((*timeSync)["rtu_name"].isNull());

  // Values that travelled as floats, in the shortest form that reads back as the same float.
  EXPECT_NE(json.out.find("\"rtu_value\":12.6,"), std::string::npos);
  EXPECT_EQ(json.out.find("12.600000381469727"), std::string::npos);
  EXPECT_EQ(json.out.find("3.0999999046325684"), std::string::npos);
  options.format = RunFormat::Csv;
  const Outcome csv = run(demoPlant(), options);
  // Gate 9's row shows 12.6 in all three value columns: rtu_value, host_value and raw_value.
  EXPECT_NE(csv.out.find("\n9,TK1_LEVEL,TK3:TK1.LEVEL.PV,12,TK3,signal,done,12.6,12.6,12.6,"),
            std::string::npos)
      << csv.out;
  // The !T gate has empty rtu and rtu_name fields, and its kind is "time sync".
  EXPECT_NE(csv.out.find("\n28,NET_TIMESYNC,!T,,,time sync,"), std::string::npos) << csv.out;
}

// Calls runPlant directly with a file that is not a module. Even then the JSON output must be
// exactly one summary object, with the load failure as its only note.
TEST_F(MainJob, AModuleThatDoesNotLoadStillGivesOneJsonObjectSayingSo) {
  RunOptions options;
  options.format = RunFormat::Json;
  const auto notAModule = directory_.path() / "not-a-module.so";
  std::ofstream(notAModule) << "no module";
  std::ofstream(plantPath_) << demoPlant();
  options.modulePath = notAModule.string();
  options.plantPath = plantPath_.string();
  options.virtualTime = true;
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(runPlant(options, out, errors), EXIT_FAILED);
  EXPECT_NE(errors.str().find("cannot load the driver module"), std::string::npos);
  const auto objects = objectsOf(out.str());
  // Only the summary is written: no run header and no events come before it.
  ASSERT_EQ(objects.size(), 1u) << out.str();
  EXPECT_EQ(objects[0]["type"].string(), "summary");
  EXPECT_EQ(objects[0]["verdict"].string(), "failed");
  EXPECT_EQ(objects[0]["exit_code"].number(), EXIT_FAILED);
  ASSERT_EQ(objects[0]["notes"].array().size(), 1u);
  EXPECT_NE(objects[0]["notes"].array()[0].string().find("cannot load the driver module"),
            std::string::npos);
}

TEST_F(MainJob, TheLiveViewNeverShowsAnAcceptedAddressAsRefused) {
  // Every address of the demo is accepted: no screen of the run, the first included (drawn
  // before the gates are compiled), shows one refused.
  RunOptions options;
  options.view = RunView::Live;
  const Outcome live = run(demoPlant(), options);
  ASSERT_EQ(live.code, EXIT_PASSED);
  const std::string screens = live.out.substr(0, live.out.find("\nsummary\n"));
  // A gate row starts with optional spaces, the gate id and a space.
  const std::regex gateRow(R"(^ *\d+ )");
  std::size_t rows = 0;
  for (const auto& line : linesOf(screens)) {
    if (!std::regex_search(line, gateRow)) continue;
    ++rows;
    EXPECT_EQ(line.find("refused"), std::string::npos) << line;
  }
  // 30 demo gates on each of at least two screens, the first and the last, give at least 60 rows.
  EXPECT_GE(rows, 60u) << "the first screen and the last";
  // Compiled and not read yet, a gate says so.
  EXPECT_TRUE(std::regex_search(screens, std::regex(R"(COMP:SUCT\.PRESS\.PV +7 COMP +waiting)")) ||
              std::regex_search(screens, std::regex(R"(COMP:SUCT\.PRESS\.PV +- +- )")))
      << screens.substr(0, 3000);
}

}  // namespace
}  // namespace dedado::tools
