// Plant files: a good file gives the plant it describes, the demo plant holds what the demo needs,
// and every mistake is refused with the file, line and problem.

#include "plant/plant_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace dedado::test {
namespace {

using standin::plant::parsePlant;

// A complete plant with one RTU of two signals, one gate on that RTU's analog signal and one
// scenario event. The MSDs are written once in hex and once in decimal. The event names the RTU
// "rt1" while the RTU is called "RT1", and the file still parses.
const char* GOOD = R"(
[network]
latency_ms = 30
return_buffers = 8
start_time = 2024-06-30T23:59:00

[driver]
alarms = true
rbe = true
rbe_rate = 30

[[rtu]]
name = "RT1"
address = 9
db_version = 5
rbe = true
rbe_rate = 2

  [[rtu.signal]]
  name = "AI.FLOW.X"
  msd = 0x10
  type = "analog"
  value = 12
  bits = "mq"
  high = 50.0

  [[rtu.signal]]
  name = "DI.PUMP.RUN"
  msd = 17
  type = "logical"
  value = true
  alarm = true

[[gate]]
id = 4
name = "FLOW"
address = "RT1:AI.FLOW.X"
type = "analog"
scale = 2.5

[[event]]
at = 1.5
action = "set"
rtu = "rt1"
signal = "AI.FLOW.X"
value = 60.0
)";

TEST(PlantFile, AGoodFileGivesThePlantItDescribes) {
  const auto result = parsePlant(GOOD, "good.toml");
  ASSERT_TRUE(result.plant) << result.error;
  const auto& plant = *result.plant;
  // latency_ms = 30 lands in timing.replyLatency as the same figure, in milliseconds.
  EXPECT_EQ(plant.timing.replyLatency, 30u);
  EXPECT_EQ(plant.timing.returnBuffers, 8u);
  EXPECT_EQ(plant.startTime.year, 2024);
  EXPECT_EQ(plant.startTime.minute, 59);
  // The [driver] section comes back as the driver's config text, one line per setting: alarms =
  // true gives ALARM=ON, and rbe = true with rbe_rate = 30 gives RBE=ON,30.
  EXPECT_EQ(standin::plant::configFileText(plant), "ALARM=ON\nRBE=ON,30\n");
  ASSERT_EQ(plant.rtus.size(), 1u);
  const auto& rtu = plant.rtus[0];
  EXPECT_EQ(rtu.address, 9);
  EXPECT_EQ(rtu.dbVersion, 5);
  EXPECT_TRUE(rtu.options.rbeRunning);
  // The RTU's rbe_rate = 2 in the file is held here as 20, ten times the file's figure.
  EXPECT_EQ(rtu.options.rbeRate, 20);
  ASSERT_EQ(rtu.signals.size(), 2u);
  EXPECT_EQ(rtu.signals[0].msd, 0x10);
  EXPECT_EQ(rtu.signals[0].value, 12.0f);
  // bits = "mq", written in lower case, sets M and Q and leaves A and C clear.
  EXPECT_TRUE(rtu.signals[0].m && rtu.signals[0].q && !rtu.signals[0].a && !rtu.signals[0].c);
  EXPECT_EQ(rtu.signals[0].highLimit, 50.0f);
  EXPECT_FALSE(rtu.signals[1].analog);
  // A logical value of true is held as 1.0.
  EXPECT_EQ(rtu.signals[1].value, 1.0f);
  EXPECT_TRUE(rtu.signals[1].alarmOnChange);
  ASSERT_EQ(plant.gates.size(), 1u);
  // The gate type "analog" is held as the number 3.
  EXPECT_EQ(plant.gates[0].type, 3);
  EXPECT_EQ(plant.gates[0].scale, 2.5);
  ASSERT_EQ(plant.scenario.size(), 1u);
  // at = 1.5 is in seconds, and the event holds it as 1500 milliseconds.
  EXPECT_EQ(plant.scenario[0].at, 1500u);
  EXPECT_EQ(plant.scenario[0].value, 60.0f);
}

TEST(PlantFile, ExpectationsSayWhatTheScenarioMustAchieve) {
  // Appends a write event for gate 4 at 4 s, seven expectations and an RER event placed after
  // them. The write expectation passes only because a scenario event writes gate 4; a refused case
  // below shows what happens without one.
  const std::string text = std::string(GOOD) + R"(
[[event]]
at = 4
action = "write"
gate = 4
value = 7.5

[[expect]]
kind = "write"
gate = 4
result = "refused"

[[expect]]
kind = "read"
gate = 4
after = 2
by = 6.5
result = "pending"
value = 60
host_value = 150.0
flags = "qm"
note = "the read sees the new value"

[[expect]]
kind = "alarm"
gate = 4
stamp = 2024-06-30T23:59:01.040

[[expect]]
kind = "rbe"
rtu = "RT1"
count = 3

[[expect]]
kind = "outage"
rtu = "RT1"
by = 20

[[expect]]
kind = "relearn"
rtu = "rt1"
after = 10

[[expect]]
kind = "alarm"
gate = 4
value = 99
never = true

[[event]]
at = 5
action = "rer"
rtu = "RT1"
count = 255
)";
  const auto result = parsePlant(text, "good.toml");
  ASSERT_TRUE(result.plant) << result.error;
  using Kind = standin::plant::Expectation::Kind;
  const auto& expect = result.plant->expectations;
  ASSERT_EQ(expect.size(), 7u);
  EXPECT_EQ(expect[0].kind, Kind::Write);
  EXPECT_EQ(expect[0].gate, 4);
  // result is a code read per kind of expectation: a write's "refused" and a read's "pending" both
  // come out as 1.
  EXPECT_EQ(expect[0].result, 1);
  EXPECT_EQ(expect[0].line, 54u);
  EXPECT_EQ(expect[1].kind, Kind::Read);
  // after and by are seconds in the file and milliseconds here: 2 becomes 2000 and 6.5 becomes
  // 6500.
  EXPECT_EQ(expect[1].after, 2000u);
  EXPECT_EQ(expect[1].by, 6500u);
  EXPECT_EQ(expect[1].result, 1);
  // The integer 60 is accepted for a floating-point value.
  EXPECT_EQ(expect[1].value, 60.0);
  EXPECT_EQ(expect[1].hostValue, 150.0);
  // flags = "qm" is upper-cased to "QM", in the order written.
  EXPECT_EQ(expect[1].flags, "QM");
  EXPECT_EQ(expect[1].note, "the read sees the new value");
  EXPECT_EQ(expect[2].kind, Kind::Alarm);
  ASSERT_TRUE(expect[2].stamp);
  // The stamp's .040 fraction is kept apart from the whole-second time, as 40 milliseconds.
  EXPECT_EQ(expect[2].stamp->time.second, 1);
  EXPECT_EQ(expect[2].stamp->milliseconds, 40);
  EXPECT_FALSE(expect[2].by) << "the window ends with the run";
  EXPECT_EQ(expect[3].kind, Kind::Rbe);
  EXPECT_EQ(expect[3].count, 3u);
  EXPECT_EQ(expect[4].kind, Kind::Outage);
  EXPECT_EQ(expect[5].kind, Kind::Relearn);
  // The RTU name stays as written, "rt1", and is not changed to the RTU's own spelling.
  EXPECT_EQ(expect[5].rtu, "rt1");
  EXPECT_FALSE(expect[5].never);
  EXPECT_EQ(expect[6].kind, Kind::Alarm);
  EXPECT_TRUE(expect[6].never);
  // An RER event written after the expectations still ends up last in the scenario, and the code
  // 255 is accepted.
  EXPECT_EQ(result.plant->scenario.back().count, 255u) << "the largest RER code";
}

// Each text holds one mistake, and the error must begin with file:line:column: problem. A bad key
// points at the key and a bad value points at the value. A problem with a whole table points at
// the start of that table's header, so an indented [[rtu.signal]] header gives column 3.
TEST(PlantFile, MistakesAreRefusedWithFileLineAndProblem) {
  const std::string rtu = "[[rtu]]\nname = \"R1\"\naddress = 3\n";
  const std::string signal = "  [[rtu.signal]]\n  name = \"A.B.C\"\n  msd = 1\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases{
      {"[network]\nlatency = 3\n", "bad.toml:2:1: unknown key 'latency' in [network]"},
      {rtu + signal + "  colour = \"red\"\n",
       "bad.toml:7:3: unknown key 'colour' in [[rtu.signal]]"},
      {rtu + signal + signal, "bad.toml:7:3: duplicate signal A.B.C in RTU R1"},
      {rtu + signal + "  [[rtu.signal]]\n  name = \"A.B.D\"\n  msd = 1\n",
       "bad.toml:7:3: duplicate MSD 0x0001 in RTU R1 (also signal A.B.C)"},
      {"[[gate]]\nid = 1\naddress = \"!T\"\n[[gate]]\nid = 1\naddress = \"!T\"\n",
       "bad.toml:4:1: duplicate gate id 1"},
      {"[[gate]]\nid = 1\naddress = \"RTU1:ABCDEFGHIJ.KLMNOPQR.STUVW\"\n",
       "bad.toml:1:1: address of gate 1 has 30 characters (at most 28)"},
      {"[[gate]]\nid = 1\naddress = \"!T\"\ntype = \"string\"\n",
       R"(bad.toml:4:8: bad gate type: must be "analog" or "logical")"},
      {rtu + signal + "  type = 4\n", R"(bad.toml:7:10: bad type: must be "analog" or "logical")"},
      {rtu + "  [[rtu.signal]]\n  name = \"AB.C\"\n  msd = 1\n",
       "bad.toml:4:3: signal name 'AB.C' in RTU R1 is not three parts joined by two dots"},
      {rtu + rtu, "bad.toml:4:1: duplicate RTU name R1"},
      {"[[rtu]]\nname = \"R1\"\naddress = 70000\n",
       "bad.toml:3:11: 'address' is 70000, outside 1 to 65534"},
      {"[[event]]\nat = 1\naction = \"explode\"\n", "bad.toml:3:10: unknown action 'explode'"},
      {rtu + "[[event]]\nat = 1\naction = \"set\"\nrtu = \"R1\"\nsignal = \"X.Y.Z\"\n",
       "bad.toml:4:1: event names unknown signal 'X.Y.Z' of RTU R1"},
      {"[[event]]\naction = \"write\"\ngate = 5\n", "bad.toml:1:1: event writes unknown gate 5"},
      {"[network]\nlatency_ms = \"fast\"\n", "bad.toml:2:14: 'latency_ms' must be an integer"},
      {"[surprise]\n", "bad.toml:1:2: unknown section 'surprise'"},
      {"[[gate]]\nid = 70000\naddress = \"!T\"\n",
       "bad.toml:1:1: gate id 70000 does not fit the host's 16-bit gate ids (0 to 65535)"},
      {"[[expect]]\nkind = \"wish\"\n",
       "bad.toml:2:8: unknown kind of expectation 'wish' (write, read, outage, alarm, rbe or "
       "relearn)"},
      {"[[expect]]\ngate = 1\n", "bad.toml:1:1: [[expect]] needs a kind"},
      {"[[gate]]\nid = 1\naddress = \"!T\"\n[[expect]]\nkind = \"write\"\ngate = 1\nresult = "
       "\"ok\"\n",
       R"(bad.toml:7:10: 'result' of a write must be "done", "refused" or "failed")"},
      {"[[gate]]\nid = 1\naddress = \"!T\"\n[[expect]]\nkind = \"write\"\ngate = 1\nresult = "
       "\"done\"\n",
       "bad.toml:4:1: no scenario event writes gate 1"},
      {"[[expect]]\nkind = \"read\"\ngate = 9\nresult = \"done\"\n",
       "bad.toml:1:1: expectation names unknown gate 9"},
      {"[[gate]]\nid = 1\naddress = \"!T\"\n[[expect]]\nkind = \"read\"\ngate = 1\n",
       "bad.toml:4:1: a read expectation needs a result, value, host_value or flags"},
      {"[[gate]]\nid = 1\naddress = \"!T\"\n[[expect]]\nkind = \"read\"\ngate = 1\nflags = \"M\"\n",
       "bad.toml:4:1: flags are read from a plain gate (an address without '!')"},
      {"[[expect]]\nkind = \"outage\"\nrtu = \"R9\"\n",
       "bad.toml:1:1: expectation names unknown RTU 'R9'"},
      {rtu + "[[expect]]\nkind = \"outage\"\nrtu = \"R1\"\nafter = 5\nby = 4\n",
       "bad.toml:4:1: expectation ends ('by') before it begins ('after')"},
      {"[[expect]]\nkind = \"alarm\"\nstamp = 2025-03-01\n",
       "bad.toml:3:9: 'stamp' must be a local date and time"},
      {"[[rtu]]\nname = \"R1\"\naddress = 3\nname = \"R2\"\n",
       "bad.toml:4:8: Error while parsing key-value pair: cannot redefine existing string 'name'"},
      {"[network]\nnet_file_version = 256\n",
       "bad.toml:2:20: 'net_file_version' is 256, outside 0 to 255"},
      // An RER code travels in one byte of the alarm message: 300 would go out as 0x2C.
      {rtu + "[[event]]\nat = 1\naction = \"rer\"\nrtu = \"R1\"\ncount = 300\n",
       "bad.toml:8:9: 'count' of a 'rer' event is the RER code, 0 to 255 (one byte)"},
      {rtu + "[[event]]\nat = 1\ncount = 256\nrtu = \"R1\"\naction = \"rer\"\n",
       "bad.toml:6:9: 'count' of a 'rer' event is the RER code, 0 to 255 (one byte)"},
      {rtu + "[[expect]]\nkind = \"outage\"\nrtu = \"R1\"\nnever = true\n",
       "bad.toml:4:1: 'never' is for read, alarm and rbe expectations"},
      {rtu + "[[expect]]\nkind = \"rbe\"\nrtu = \"R1\"\ncount = 2\nnever = true\n",
       "bad.toml:4:1: 'never' takes no count: one is too many"},
  };
  for (const auto& c : cases) {
    const auto result = parsePlant(c.text, "bad.toml");
    EXPECT_FALSE(result.plant) << c.text;
    // Only the prefix is compared, so any text the parser adds after the problem is not pinned
    // down.
    EXPECT_EQ(result.error.substr(0, c.error.size()), c.error) << c.text;
  }
}

// A path that cannot be opened yields no plant and an error naming that path.
TEST(PlantFile, AMissingFileIsNamed) {
  const auto result = standin::plant::loadPlantFile("/nonexistent/plant.toml");
  EXPECT_FALSE(result.plant);
  EXPECT_EQ(result.error, "/nonexistent/plant.toml: cannot be opened");
}

TEST(PlantFile, TheDemoPlantHoldsWhatTheDemoNeeds) {
  // Loads demo-plant.toml from the examples directory and checks the features the demo relies on
  // rather than its exact contents.
  const auto result = standin::plant::loadPlantFile(DEDADO_EXAMPLES_DIR "/demo-plant.toml");
  ASSERT_TRUE(result.plant) << result.error;
  const auto& plant = *result.plant;
  EXPECT_GE(plant.rtus.size(), 3u);
  // At least one RTU has a name shorter than four characters.
  EXPECT_TRUE(std::any_of(plant.rtus.begin(), plant.rtus.end(),
                          [](const auto& rtu) { return rtu.name.size() < 4; }));
  EXPECT_EQ(plant.gates.size(), 30u);
  std::set<std::string> forms;
  std::set<int> types;
  for (const auto& gate : plant.gates) {
    // A '!' address is grouped by its first two characters, so "!!" counts as a form of its own.
    // Any other address counts as plain.
    forms.insert(gate.address[0] == '!' ? gate.address.substr(0, 2) : "plain");
    // Only plain gates add their type, so the set holds exactly the types that plain gates use.
    if (gate.address[0] != '!') types.insert(gate.type);
  }
  EXPECT_EQ(forms, (std::set<std::string>{"plain", "!M", "!A", "!C", "!Q", "!B", "!!", "!T"}));
  EXPECT_EQ(types, (std::set<int>{3, 6}));
  EXPECT_TRUE(plant.driver.alarms);
  EXPECT_TRUE(plant.driver.rbe);
  using Action = standin::sim::ScenarioEvent::Action;
  std::set<Action> actions;
  for (const auto& event : plant.scenario) actions.insert(event.action);
  // The scenario must include at least one write, one RTU going offline, one coming back online
  // and one database change.
  for (const auto wanted :
       {Action::Write, Action::Offline, Action::Online, Action::DatabaseChange}) {
    EXPECT_TRUE(actions.count(wanted)) << static_cast<int>(wanted);
  }
}

}  // namespace
}  // namespace dedado::test
