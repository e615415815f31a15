// The operator tools' answers in the cases they exist for: a saved MSD that belongs to another
// signal than its gate's address names, configuration lines a person reads otherwise than the
// driver does, and plants whose expectations cannot hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "database/msd_database.h"
#include "database/msd_records.h"
#include "ops/config_explain.h"
#include "ops/msd_tools.h"
#include "ops/plant_check.h"
#include "ops_test_support.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/standins.h"

namespace dedado::tools {
namespace {

using ops_test::bind;
using ops_test::Ran;
using ops_test::readFile;
using ops_test::run;
using ops_test::writeFile;

// Two RTUs; gates 1 and 2 on COMP's suction and discharge pressures, gate 3 on TK3, gate 9 the
// MSD poll of COMP. `first` and `second` are the addresses of gates 1 and 2.
std::string twoRtuPlant(const std::string& first, const std::string& second) {
  return R"([[rtu]]
name = "COMP"
address = 7
db_version = 12
  [[rtu.signal]]
  name = "SUCT.PRESS.PV"
  msd = 0x0010
  type = "analog"
  [[rtu.signal]]
  name = "DISCH.PRESS.PV"
  msd = 0x0011
  type = "analog"
[[rtu]]
name = "TK3"
address = 12
db_version = 3
  [[rtu.signal]]
  name = "TK1.LEVEL.PV"
  msd = 0x0100
  type = "analog"
[[gate]]
id = 1
name = "FIRST"
address = ")" +
         first + R"("
type = "analog"
[[gate]]
id = 2
name = "SECOND"
address = ")" +
         second + R"("
type = "analog"
[[gate]]
id = 3
name = "LEVEL"
address = "TK3:TK1.LEVEL.PV"
type = "analog"
[[gate]]
id = 9
name = "COMP_POLL"
address = "!!COMP"
type = "analog"
)";
}

class MsdCheckWithPlant : public ::testing::Test {
 protected:
  MsdCheckWithPlant() {
    test::resetStandins();
    // The file as a run with gates 1 and 2 on suction and discharge saved it.
    auto state = std::make_unique<VpiState>();
    resetTables(*state);
    bind(*state, 1, 7, 0x0010, 12);
    bind(*state, 2, 7, 0x0011, 12);
    bind(*state, 3, 12, 0x0100, 3);
    saveMsdDatabase(*state);
  }
  static Ran check(const std::string& plant) {
    writeFile("plant.toml", plant);
    return run([](auto& out, auto& errors) {
      return msdCheck(MSD_DATABASE_FILE, std::string("plant.toml"), out, errors);
    });
  }
  test::FreshDirectory directory_;
};

TEST_F(MsdCheckWithPlant, ARecordOfAnotherSignalOrRtuThanItsGatesAddressIsFlagged) {
  const Ran same = check(twoRtuPlant("COMP:SUCT.PRESS.PV", "COMP:DISCH.PRESS.PV"));
  EXPECT_EQ(same.code, 0) << same.out;
  EXPECT_NE(same.out.find("nothing looks wrong"), std::string::npos) << same.out;

  // Since the file was saved, gates 1 and 2 have swapped addresses.
  const Ran swapped = check(twoRtuPlant("COMP:DISCH.PRESS.PV", "comp:suct.press.pv"));
  EXPECT_EQ(swapped.code, 1) << swapped.out;
  for (const char* finding : {
           "MSDs of another signal than their gate's address names (2):\n"
           "  gate 1 FIRST (address COMP:DISCH.PRESS.PV): MSD 0x0010 is COMP:SUCT.PRESS.PV, not "
           "DISCH.PRESS.PV: the gate gets SUCT.PRESS.PV's values, alarms and reports until its "
           "MSD is learnt again; mend it with an MSD poll of COMP (a write to gate 9 \"!!COMP\") "
           "or `dedado run --fresh`\n",
           "  gate 2 SECOND (address comp:suct.press.pv): MSD 0x0011 is COMP:DISCH.PRESS.PV, not "
           "SUCT.PRESS.PV",
           "2 things look wrong\n",
       }) {
    EXPECT_NE(swapped.out.find(finding), std::string::npos) << finding << "\n" << swapped.out;
  }

  // Gate 1's address now names TK3's signal: the record is of another RTU.
  const Ran moved = check(twoRtuPlant("TK3:TK1.LEVEL.PV", "COMP:DISCH.PRESS.PV"));
  EXPECT_EQ(moved.code, 1) << moved.out;
  EXPECT_NE(moved.out.find("records of another RTU than their gate's address names (1):\n"
                           "  gate 1 FIRST (address TK3:TK1.LEVEL.PV): the record holds MSD "
                           "0x0010 of RTU 7 (COMP), its signal SUCT.PRESS.PV; the address names "
                           "TK3:TK1.LEVEL.PV of RTU 12"),
            std::string::npos)
      << moved.out;

  // Without the plant the tool cannot know, and says that this check needs it.
  const Ran alone = run([](auto& out, auto& errors) {
    return msdCheck(MSD_DATABASE_FILE, std::nullopt, out, errors);
  });
  EXPECT_EQ(alone.code, 0) << alone.out;
  EXPECT_NE(alone.out.find("is checked only with --plant"), std::string::npos) << alone.out;
}

TEST_F(MsdCheckWithPlant, DumpDecodesEachValueBesideItsHexWord) {
  // Records as the driver saves them: the element's type bits in the flags (analog 0x02).
  auto state = std::make_unique<VpiState>();
  resetTables(*state);
  bind(*state, 1, 7, 0x0010, 12);
  state->gates[1].flags = FLAG_HAS_VALUE | 0x02;  // 412.5
  bind(*state, 5, 7, 0x0020, 12);
  state->gates[5].flags = FLAG_HAS_VALUE | FLAG_M;
  state->gates[5].value = 0x00010000;  // a logical on
  bind(*state, 6, 7, 0x0021, 12);
  state->gates[6].flags = 0;  // no value held
  saveMsdDatabase(*state);
  const Ran dump = run([](auto& out, auto& errors) {
    return msdDump(MSD_DATABASE_FILE, MsdFormat::Text, out, errors);
  });
  EXPECT_NE(dump.out.find("value       decoded\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("0x43CE4000  412.5\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("0x00010000  state 1\n"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("0x43CE4000  -\n"), std::string::npos) << dump.out;
}

// --- config explain: what a person reads and what the driver concludes ---

std::string explain(std::string_view text, std::size_t* traps = nullptr) {
  std::ostringstream out;
  const std::size_t count = explainConfig(
      "dedADO.int", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      text.size(), out);
  if (traps != nullptr) *traps = count;
  return out.str();
}

TEST(ConfigExplainReading, EachLineThatReadsOtherwiseThanTheDriverTakesItIsFlagged) {
  struct Case {
    const char* file;
    const char* conclusion;  // the driver's conclusion for the line ("-> ...")
    const char* trap;
  };
  const Case cases[] = {
      {"#RBE=ON,20\n", "-> RBE on, RBE rate 3000 -> 200 tenths (20 s)",
       "the line looks like a comment (\"#\"), but the driver has no comments: it searches every "
       "line, and this one switches RBE on"},
      {"; ALARM=ON\n", "-> alarms on", "looks like a comment (\";\")"},
      {"// ALARM=ON\n", "-> alarms on", "looks like a comment (\"//\")"},
      {"REM ALARM=ON\n", "-> alarms on", "looks like a comment (\"REM\")"},
      {"NOALARM=ON\n", "-> alarms on",
       "\"ALARM\" is part of \"NOALARM\": the driver finds the keyword anywhere in the line, so "
       "this line switches alarms on"},
      {"XRBE=ON,30\n", "-> RBE on", "\"RBE\" is part of \"XRBE\""},
      {"ALARM ON\n", "-> nothing",
       "this line has no \"=\": the driver switches only on an \"ON\" after the line's first "
       "\"=\", so this line does nothing"},
      {"RBE:ON,30\n", "-> nothing",
       "the driver reads only \"=\" between the keyword and \"ON\": the \":\" is no separator "
       "to it, and this line does nothing. Write \"RBE=ON,30\""},
      {"ALARM,RBE=ON,10\n", "-> alarms on, RBE on",
       "both keywords on one line share its first \"=\""},
      {"X\r\r\r", "",
       "line 1: \"X\\x0D\\x0D\\x0D\": not read. A last line without a line feed counts only "
       "with 3 or more characters; 1 character is left of it"},
  };
  for (const auto& c : cases) {
    std::size_t traps = 0;
    const std::string out = explain(c.file, &traps);
    SCOPED_TRACE(std::string(c.file) + "\n" + out);
    EXPECT_NE(out.find(c.conclusion), std::string::npos);
    EXPECT_NE(out.find(c.trap), std::string::npos);
    EXPECT_GE(traps, 1u);
  }
  // A comment that switches nothing, and a plain setting, are no traps.
  for (const char* sound : {"# alarms are switched on below\nALARM=ON\n", "RBE=ON,30\n"}) {
    std::size_t traps = 0;
    const std::string out = explain(sound, &traps);
    EXPECT_EQ(traps, 0u) << out;
  }
}

TEST(ConfigExplainReading, TheCountsNameEveryLineTheDriverDoesNotRead) {
  // 162 lines of 63 characters and a line feed (10368 bytes): the driver's 4096 bytes end within
  // line 65, and the ALARM=ON of line 162 is lost.
  std::string file;
  for (int line = 1; line < 162; ++line) file += "; " + std::string(61, 'x') + "\n";
  file += "ALARM=ON\n";
  const std::string out = explain(file);
  EXPECT_NE(out.find("dedADO.int: 10313 bytes, 162 lines in the file, 64 read by the driver"),
            std::string::npos)
      << out.substr(0, 400);
  EXPECT_NE(out.find("line 65 and the rest: not read"), std::string::npos);
  EXPECT_NE(out.find("  not read: line 65: \"; xxx"), std::string::npos);
  EXPECT_NE(out.find("  not read: line 162: \"ALARM=ON\": what it says is lost\n"),
            std::string::npos);
  EXPECT_NE(out.find("The driver concludes: alarms off"), std::string::npos);
}

// --- plant check: what a run accepts but cannot do as the plant means it ---

// One RTU with an analog signal without alarm limits and a logical one, two gates on them, and
// `extra` TOML after them (more gates, events, expectations).
std::string onePlant(const std::string& extra, const std::string& rtuExtra = "") {
  return R"([[rtu]]
name = "TK3"
address = 12
)" + rtuExtra +
         R"(
  [[rtu.signal]]
  name = "TK1.LEVEL.PV"
  msd = 0x0100
  type = "analog"
  value = 3.5
  [[rtu.signal]]
  name = "LOAD.PUMP.RUN"
  msd = 0x0110
  type = "logical"
[[gate]]
id = 1
name = "LEVEL"
address = "TK3:TK1.LEVEL.PV"
type = "analog"
[[gate]]
id = 2
name = "PUMP"
address = "TK3:LOAD.PUMP.RUN"
type = "logical"
)" + extra;
}

TEST(PlantCheckProblems, EachPlantThatCannotRunAsMeantIsFlaggedWithExitOne) {
  test::resetStandins();
  test::FreshDirectory directory;
  struct Case {
    const char* name;
    std::string plant;
    const char* problem;  // nullptr: none, exit 0
  };
  const Case cases[] = {
      {"sound", onePlant(""), nullptr},
      {"an alarm from a signal that raises none",
       onePlant("[[expect]]\nkind = \"alarm\"\ngate = 1\n"),
       "line 24: expects an alarm for gate 1, but its signal TK3:TK1.LEVEL.PV raises none"},
      {"the same with a scenario alarm: it can hold",
       onePlant("[[event]]\nat = 2\naction = \"alarm\"\nrtu = \"TK3\"\nsignal = "
                "\"TK1.LEVEL.PV\"\n[[expect]]\nkind = \"alarm\"\ngate = 1\n"),
       nullptr},
      {"a logical value 5", onePlant("[[expect]]\nkind = \"read\"\ngate = 2\nvalue = 5\n"),
       "line 24: expects the value 5 of logical gate 2 PUMP, whose values are 0 and 1"},
      {"RBE from an RTU with RBE off", onePlant("[[expect]]\nkind = \"rbe\"\ngate = 1\n"),
       "line 24: expects RBE reports from RTU TK3, which does not report by exception"},
      {"RBE switched on by the configuration: it can hold",
       onePlant("[driver]\nrbe = true\nrbe_rate = 10\n[[expect]]\nkind = \"rbe\"\ngate = 1\n"),
       nullptr},
      {"an outage with no offline event",
       onePlant("[[expect]]\nkind = \"outage\"\nrtu = \"TK3\"\n"),
       "line 24: expects an outage of RTU TK3, but no scenario event takes it offline"},
      {"duplicate gate names",
       onePlant("[[gate]]\nid = 3\nname = \"PUMP\"\naddress = \"TK3:LOAD.PUMP.RUN\"\n"
                "type = \"logical\"\n"),
       "gate 3: the name PUMP is another gate's too"},
      {"gate id 32768",
       onePlant("[[gate]]\nid = 32768\nname = \"FAR\"\naddress = \"TK3:TK1.LEVEL.PV\"\n"
                "type = \"analog\"\n"),
       "gate 32768 (FAR): the driver's gate table ends at 32767"},
      {"an empty plant", "", "the plant has no RTU and no gate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("plant.toml", c.plant);
    const Ran ran =
        run([](auto& out, auto& errors) { return plantCheck("plant.toml", out, errors); });
    if (c.problem == nullptr) {
      EXPECT_EQ(ran.code, 0) << ran.out << ran.errors;
      EXPECT_EQ(ran.out.find("problem"), std::string::npos) << ran.out;
    } else {
      EXPECT_EQ(ran.code, 1) << ran.out << ran.errors;
      EXPECT_NE(ran.out.find(std::string("  problem: ") + c.problem), std::string::npos)
          << ran.out << ran.errors;
    }
  }
}

}  // namespace
}  // namespace dedado::tools
