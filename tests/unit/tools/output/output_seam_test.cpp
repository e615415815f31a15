// The output seam: one scripted run, every moment of it told to each of the four outputs (text
// lines, the live view, JSON lines, CSV), and each shows the same facts: the same verdict, the
// same summary counts, the same final gate table.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "output/choose_output.h"
#include "outside/vpi.h"
#include "plant/plant.h"
#include "support/json_reader.h"

namespace dedado::tools {
namespace {

// A gate as an output's final table shows it: its read, RTU value, host value, values handed.
struct Row {
  // How the gate's last read ended ("done", "failed", or "-" when never read); rtuValue and
  // hostValue are the last values as text, and values is how many values were handed.
  std::string read;
  std::string rtuValue;
  std::string hostValue;
  std::string values;
  // Defaulted equality lets EXPECT_EQ compare whole tables and print the first differing row.
  bool operator==(const Row&) const = default;
};
using Table = std::map<int, Row>;

// What an output wrote to its main stream and to its error stream; the CSV output puts its verdict
// on the error stream, since its main stream holds only rows.
struct Told {
  std::string out;
  std::string errors;
};

// Builds one plant and heading; each call to tell replays the same script into new RunFacts and
// new streams, so the four runs in a test do not share state.
class OutputSeam : public ::testing::Test {
 protected:
  OutputSeam() {
    plant_.rtus.push_back(
        {.name = "TK3", .address = 12, .dbVersion = 1, .signals = {}, .options = {}});
    plant_.rtus.push_back(
        {.name = "WELLS", .address = 21, .dbVersion = 1, .signals = {}, .options = {}});
    // Gate 2's 0.001 factor matches the script, which hands raw 150 as host 0.15; gate 3 belongs
    // to no RTU and is compiled as a time-sync gate.
    plant_.gates = {{1, "LEVEL", "TK3:TK1.LEVEL.PV", GATE_ANALOG, 1.0, 0.0},
                    {2, "FLOW", "WELLS:W1.FLOW.PV", GATE_ANALOG, 0.001, 0.0},
                    {3, "SYNC", "!T", GATE_ANALOG, 1.0, 0.0}};
    heading_.plant = "scripted.toml";
    heading_.rtus = 2;
    heading_.gates = 3;
    // Matches the two judgements that tell passes to end.
    heading_.expectations = 2;
    heading_.testClock = true;
    heading_.scanMilliseconds = 1000;
    heading_.runLength = 10000;
    heading_.configLines = {"ALARM=ON"};
  }

  // The script: the same moments, whatever the output.
  Told tell(RunFormat format, RunView view = RunView::Lines) {
    // The 1000 ms here agrees with the heading's scan period; the summary is expected to say
    // "period 1 s".
    RunFacts facts(plant_, 1000);
    // Gates are compiled before the output is chosen, so every output knows each gate's RTU
    // address and kind from the start.
    facts.compiled(1, VPI_DONE, 12, KIND_SIGNAL, {});
    facts.compiled(2, VPI_DONE, 21, KIND_SIGNAL, {});
    facts.compiled(3, VPI_DONE, 0, KIND_TIMESYNC, {});
    std::ostringstream out;
    std::ostringstream errors;
    // Passing no log stream means only the chosen output is written.
    const auto output = chooseOutput({view, format, false, false}, out, errors, nullptr);
    output->heading(heading_);

    facts.read(1, VPI_DONE, 12.6f, std::string{}, std::optional<std::uint16_t>{0x100});
    const HandedValue level{1040, 1, ValueSource::Reply, 12.6f, 12.6f, 0, 0};
    facts.handed(level);
    StoryEvent value;
    value.at = 1040;
    value.category = "value";
    value.text = "gate 1 LEVEL: 12.6";
    value.logText = "value  gate 1 LEVEL: 12.6 (reply)";
    value.kind = "value";
    value.gate = 1;
    value.hostValue = 12.6f;
    // The only event told to the output, so the JSON output writes exactly three objects: the
    // heading, this event and the summary.
    output->event(value);
    // Gate 2 is read once, handed a value, then fails after RTU 21's comm error, so its final read
    // is "failed", its RTU value "-", and its host value stays 0.15; with gate 1 this makes 3
    // reads: 2 done, 1 failed.
    facts.read(2, VPI_DONE, 150.0, std::string{}, std::nullopt);
    facts.handed({1080, 2, ValueSource::Reply, 150.0, 0.15, 0, 0});
    facts.commError(21, 5000);
    facts.read(2, VPI_COMM_FAIL, 0.0, std::nullopt, std::nullopt);
    // Two whole scans, the slowest 1200 ms, which is longer than the 1000 ms period: "2 whole, the
    // slowest 1.2 s, 1 longer".
    facts.scanned(300);
    facts.scanned(1200);
    // One write, refused by the RTU, so the writes line counts 1, 0, 1, 0 and JSON's
    // writes.refused is 1.
    facts.wrote({1, 5.0, 3000, 3000, 3041, VPI_REJECT});
    output->tick({6000, 6000, 10000, facts});
    facts.ended(10000);

    RunEnd end;
    end.facts = &facts;
    end.endedAt = 10000;
    end.judgements = {
        {Outcome::Held, "line 20: a read of gate 1 LEVEL", "met at 1 s", 20, "read", 1, {}, ""},
        {Outcome::Failed,
         "line 30: RTU 21 (WELLS) is back",
         "never back",
         30,
         "outage",
         {},
         21,
         "WELLS"}};
    end.verdict = "failed";
    end.exitCode = 1;
    output->end(end);
    return {out.str(), errors.str()};
  }

  standin::plant::Plant plant_;
  RunHeading heading_;
};

// Splits on newlines; a trailing newline adds no empty last line, but blank lines inside stay,
// which textTable uses as its end mark.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The verdict's last line, as the text outputs print it.
std::string verdictLine(const std::string& text) {
  for (const auto& line : linesOf(text)) {
    if (line.starts_with("PASSED: ") || line.starts_with("FAILED: ")) return line;
  }
  return {};
}

// "reads: 3: 2 done, 0 pending (no value yet), 1 failed": the numbers of that summary line.
std::vector<std::string> countsOf(const std::string& text, const std::string& start) {
  std::vector<std::string> numbers;
  const auto at = text.find(start);
  if (at == std::string::npos) return numbers;
  const std::string line = text.substr(at, text.find('\n', at) - at);
  static const std::regex number(R"(\d+(\.\d+)?)");
  for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
    numbers.push_back(it->str());
  }
  return numbers;
}

// The final table of the text lines: gate, name, address, kind, read, RTU value, host value,
// values.
Table textTable(const std::string& text) {
  Table table;
  const auto start = text.find("\ngates as the host last read them");
  // The heading line and any column headers fail the integer read and are skipped; the first blank
  // line ends the table.
  for (const auto& line : linesOf(text.substr(start + 1))) {
    if (line.empty()) break;
    std::istringstream fields(line);
    int id = 0;
    std::string name, address, kind, read, rtu, host, values;
    if (!(fields >> id >> name >> address >> kind)) continue;
    // "time sync" is two words, so the second is consumed to keep the later columns in place.
    if (kind == "time") fields >> kind;  // "time sync"
    fields >> read >> rtu >> host >> values;
    table[id] = {read, rtu, host, values};
  }
  return table;
}

// The live view's last screen: gate, name, address, RTU (one or two words), read, raw, host.
Table liveTable(const std::string& text) {
  Table table;
  const std::string screen = text.substr(text.rfind("dedado run  plant "));
  // Group 4 is the RTU column, either "- " or an address and name such as "12 TK3"; groups 5 to 7
  // are read, raw and host.
  static const std::regex row(R"(^ *(\d+) (\S+) +(\S+) +(- |\d+ \S+) +(\S+) +(\S+) +(\S+) )");
  for (const auto& line : linesOf(screen)) {
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    table[std::stoi(match[1].str())] = {match[5].str(), match[6].str(), match[7].str(), ""};
  }
  return table;
}

TEST_F(OutputSeam, EveryOutputShowsTheSameVerdictCountsAndGateTable) {
  const Told lines = tell(RunFormat::Text, RunView::Lines);
  const Told live = tell(RunFormat::Text, RunView::Live);
  const Told json = tell(RunFormat::Json);
  const Told csv = tell(RunFormat::Csv);

  // The verdict.
  const std::string verdict = "FAILED: 1 of 2 expectations does not hold: line 30";
  EXPECT_EQ(verdictLine(lines.out), verdict) << lines.out;
  EXPECT_EQ(verdictLine(live.out), verdict) << live.out;
  // The CSV verdict is checked on its error stream.
  EXPECT_EQ(verdictLine(csv.errors), verdict) << csv.errors;
  std::vector<test::Json> objects;
  for (const auto& line : linesOf(json.out)) {
    std::string why;
    const auto read = test::readJson(line, &why);
    ASSERT_TRUE(read) << why << ": " << line;
    objects.push_back(*read);
  }
  ASSERT_EQ(objects.size(), 3u) << "the run, the event, the summary";
  const test::Json& summary = objects.back();
  EXPECT_EQ(summary["verdict"].string(), "failed");
  ASSERT_EQ(summary["expectations"].array().size(), 2u);
  EXPECT_EQ(summary["expectations"].array()[0]["outcome"].string(), "held");
  EXPECT_EQ(summary["expectations"].array()[1]["outcome"].string(), "failed");
  EXPECT_EQ(summary["expectations"].array()[1]["line"].number(), 30);

  // The summary's counts.
  const std::vector<std::string> reads = {"3", "2", "0", "1"};
  const std::vector<std::string> writes = {"1", "0", "1", "0"};
  for (const Told* told : {&lines, &live}) {
    EXPECT_EQ(countsOf(told->out, "  reads: "), reads) << told->out;
    EXPECT_EQ(countsOf(told->out, "  writes: "), writes);
    EXPECT_EQ(countsOf(told->out, "  values handed to the host: "),
              (std::vector<std::string>{"2", "2", "0", "0"}));
    EXPECT_NE(told->out.find("scans: 2 whole, the slowest 1.2 s (period 1 s), 1 longer than the "
                             "period"),
              std::string::npos);
  }
  EXPECT_EQ(summary["reads"]["done"].number(), 2);
  EXPECT_EQ(summary["reads"]["failed"].number(), 1);
  EXPECT_EQ(summary["writes"]["refused"].number(), 1);
  EXPECT_EQ(summary["values"]["total"].number(), 2);
  EXPECT_EQ(summary["scans"]["whole"].number(), 2);
  EXPECT_EQ(summary["scans"]["slowest_ms"].number(), 1200);

  // The final gate table: read, RTU value, host value, values handed.
  const Table expected = {{1, {"done", "12.6", "12.6", "1"}},
                          {2, {"failed", "-", "0.15", "1"}},
                          {3, {"-", "-", "-", "0"}}};
  EXPECT_EQ(textTable(lines.out), expected) << lines.out;
  Table shown = liveTable(live.out);
  // Copies the expected counts into the screen rows so only the shown columns are compared.
  for (auto& [id, row] : shown) row.values = expected.at(id).values;  // the screen has no count
  EXPECT_EQ(shown, expected) << live.out;
  Table fromJson;
  for (const auto& gate : summary["gates"].array()) {
    // Null becomes the given placeholder; otherwise the default six significant digits turn the
    // double of 12.6f back into "12.6" and that of 0.15f into "0.15".
    const auto number = [](const test::Json& value, const std::string& none) {
      if (value.isNull()) return none;
      std::ostringstream text;
      text << value.number();
      return text.str();
    };
    fromJson[static_cast<int>(gate["id"].number())] = {
        gate["read"].isNull() ? "-" : gate["read"].string(), number(gate["rtu_value"], "-"),
        number(gate["host_value"], "-"), number(gate["values"], "0")};
  }
  EXPECT_EQ(fromJson, expected) << json.out;
  Table fromCsv;
  const auto csvLines = linesOf(csv.out);
  // One header line and one row per gate.
  ASSERT_EQ(csvLines.size(), 4u) << csv.out;
  for (std::size_t i = 1; i < csvLines.size(); ++i) {
    // Splits on every comma with no quoting; starting with one empty field makes n commas give n+1
    // fields, so 17 columns mean 16 commas.
    std::vector<std::string> fields(1);
    for (const char c : csvLines[i]) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    ASSERT_EQ(fields.size(), 17u) << csvLines[i];
    const auto orDash = [](const std::string& field) { return field.empty() ? "-" : field; };
    // Columns 6, 7 and 8 are read, RTU value and host value, where empty means none; column 13 is
    // the count of values handed.
    fromCsv[std::stoi(fields[0])] = {orDash(fields[6]), orDash(fields[7]), orDash(fields[8]),
                                     fields[13]};
  }
  EXPECT_EQ(fromCsv, expected) << csv.out;
  // The gate of no RTU has none in each.
  EXPECT_NE(csv.out.find("\n3,SYNC,!T,,,time sync,"), std::string::npos);
  EXPECT_TRUE(summary["gates"].array()[2]["rtu"].isNull());
}

// Beside any output, the full log gets every moment unfolded, in its own words; the timeline gets
// only what it shows, folded.
TEST_F(OutputSeam, TheFullLogKeepsEveryMomentTheTimelineWhatItShows) {
  RunFacts facts(plant_, 1000);
  std::ostringstream out;
  std::ostringstream errors;
  std::ostringstream log;
  const auto output =
      chooseOutput({RunView::Lines, RunFormat::Text, false, false}, out, errors, &log);
  StoryEvent shown;
  shown.at = 41000;
  shown.category = "driver";
  shown.text = "DedADO: Got Comm Error for RTU 21";
  shown.logText = "driver 32  DedADO: Got Comm Error for RTU 21";
  // Only logText is set, so this message appears in the log but not on the timeline.
  StoryEvent message;
  message.at = 41002;
  message.logText = "sent   to RTU 21, function A0, msg id 13: 04 03 D0 01 FF 01";
  output->event(shown);
  output->event(message);
  // The same event again one second later is folded on the timeline but still logged in full.
  shown.at = 42000;
  output->event(shown);
  // The tick at 50 s reports the folded repeat, stamped with the tick's time, as "x1 more at 42.0
  // s".
  output->tick({50000, 50000, 60000, facts});
  EXPECT_EQ(log.str(),
            "[  41.000 s] driver 32  DedADO: Got Comm Error for RTU 21\n"
            "[  41.002 s] sent   to RTU 21, function A0, msg id 13: 04 03 D0 01 FF 01\n"
            "[  42.000 s] driver 32  DedADO: Got Comm Error for RTU 21\n");
  EXPECT_EQ(out.str(),
            "[  41.000 s] driver  DedADO: Got Comm Error for RTU 21\n"
            "[  50.000 s]   x1 more at 42.0 s: driver  DedADO: Got Comm Error for RTU 21\n");
}

}  // namespace
}  // namespace dedado::tools
