// The operator tools on the files the driver writes and on broken ones: msd dump, diff and check,
// config explain, plant check. Each tool's output is read for what it must say.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "database/msd_database.h"
#include "database/msd_records.h"
#include "ops/config_explain.h"
#include "ops/msd_tools.h"
#include "ops/plant_check.h"
#include "ops/plant_generator.h"
#include "ops_test_support.h"
#include "state/tables.h"
#include "support/fresh_directory.h"
#include "support/standins.h"
#include "text/exit_codes.h"

namespace dedado::tools {
namespace {

using ops_test::bind;
using ops_test::Ran;
using ops_test::readFile;
using ops_test::run;
using ops_test::writeFile;

// The demo's gates as the driver saves them: COMP (RTU 7, version 12) and WELLS (RTU 21).
std::unique_ptr<VpiState> demoTable() {
  // Every table is reset before the binds, so each slot not bound below holds nothing. The dump
  // then counts exactly the 3 bound records.
  auto state = std::make_unique<VpiState>();
  resetTables(*state);
  bind(*state, 1, 7, 0x0010, 12, FLAG_HAS_VALUE, 0x43CE4000);  // 412.5
  // HAS_VALUE, M and Q together show as flags 0x91 in text and 145 in CSV, with letters VMQ.
  // HAS_VALUE alone shows as 0x01, V, so M and Q add 0x90 between them.
  bind(*state, 2, 7, 0x0011, 12, FLAG_HAS_VALUE | FLAG_M | FLAG_Q, 0x44938000);
  // Gate 30 sits on RTU 21 under database version 3. Later tests add a version-2 record for RTU
  // 21, or empty this gate.
  bind(*state, 30, 21, 0x0102, 3, FLAG_HAS_VALUE, 0x00010000);
  return state;
}

// Saves the table with the driver's own save, as "QelMSD.dat" in the current directory.
void saveWithDriver(const VpiState& state) {
  standin::host::clearLog();
  saveMsdDatabase(state);
  // The saved file must be the whole table whatever the number of bound slots: 32768 records of 12
  // bytes, 393216 bytes. An ASSERT in this void helper ends only the helper, not the test that
  // called it.
  ASSERT_EQ(std::filesystem::file_size(MSD_DATABASE_FILE), MSD_FILE_SIZE);
}

class MsdTools : public ::testing::Test {
 protected:
  // Every test starts from reset shared state. The directory_ member is already built when this
  // body runs.
  MsdTools() { test::resetStandins(); }
  test::FreshDirectory directory_;
};

// The same three records come out in all three formats, and only records that hold something are
// listed. CSV and JSON write numbers in decimal: MSD 0x0010 is 16 and 0x0102 is 258, value
// 0x43CE4000 is 1137590272 and 0x00010000 is 65536.
TEST_F(MsdTools, DumpShowsTheRecordsThatHoldSomethingInEachFormat) {
  saveWithDriver(*demoTable());
  const Ran text = run([](auto& out, auto& errors) {
    return msdDump(MSD_DATABASE_FILE, MsdFormat::Text, out, errors);
  });
  EXPECT_EQ(text.code, 0);
  // The header sizes the file as records: 393216 bytes / 12 = 32768 whole records.
  EXPECT_NE(text.out.find("393216 bytes, the whole table of 32768 records; 3 records hold "
                          "something"),
            std::string::npos)
      << text.out;
  // The columns are gate, RTU, MSD in hex, db version, status number and name, flags in hex with
  // their letters, then the raw value in hex.
  EXPECT_NE(text.out.find("     1      7  0x0010    12  0 ok           0x01 V      0x43CE4000"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("     2      7  0x0011    12  0 ok           0x91 VMQ    0x44938000"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("    30     21  0x0102     3"), std::string::npos) << text.out;

  const Ran csv = run([](auto& out, auto& errors) {
    return msdDump(MSD_DATABASE_FILE, MsdFormat::Csv, out, errors);
  });
  EXPECT_EQ(csv.code, 0);
  EXPECT_EQ(csv.out,
            "gate,rtu,msd,db_version,status,status_name,flags,flag_letters,value\n"
            "1,7,16,12,0,ok,1,V,1137590272\n"
            "2,7,17,12,0,ok,145,VMQ,1150517248\n"
            "30,21,258,3,0,ok,1,V,65536\n");

  const Ran json = run([](auto& out, auto& errors) {
    return msdDump(MSD_DATABASE_FILE, MsdFormat::Json, out, errors);
  });
  EXPECT_EQ(json.code, 0);
  // JSON also reports size, whole_records, cut_record_bytes and longer. A file of exactly the
  // table's size gives 0 cut bytes and longer false.
  EXPECT_EQ(json.out,
            "{\"file\":\"QelMSD.dat\",\"size\":393216,\"whole_records\":32768,"
            "\"cut_record_bytes\":0,\"longer\":false,\"records\":[\n"
            "{\"gate\":1,\"rtu\":7,\"msd\":16,\"db_version\":12,\"status\":0,\"status_name\":"
            "\"ok\",\"flags\":1,\"flag_letters\":\"V\",\"value\":1137590272},\n"
            "{\"gate\":2,\"rtu\":7,\"msd\":17,\"db_version\":12,\"status\":0,\"status_name\":"
            "\"ok\",\"flags\":145,\"flag_letters\":\"VMQ\",\"value\":1150517248},\n"
            "{\"gate\":30,\"rtu\":21,\"msd\":258,\"db_version\":3,\"status\":0,\"status_name\":"
            "\"ok\",\"flags\":1,\"flag_letters\":\"V\",\"value\":65536}]}\n");
}

// Dump decodes a cut or an over-long file the way the driver loads it, while check flags both
// sizes with exit 1.
TEST_F(MsdTools, AFileOfTheWrongSizeIsDecodedAsTheDriverLoadsIt) {
  saveWithDriver(*demoTable());
  // Gate 0, gate 1, and 5 bytes of gate 2: its RTU, status and MSD's first byte.
  writeFile("short.dat", readFile(MSD_DATABASE_FILE).substr(0, 2 * 12 + 5));
  // The 29 bytes hold gates 0 and 1 whole and cut gate 2. Gate 2's missing bytes read as zero, so
  // it keeps RTU 7 and MSD 17 (its first MSD byte, 0x11). Its version, flags and value show as 0,
  // with flag letters "-", and the dump still exits 0.
  const Ran shorter = run(
      [](auto& out, auto& errors) { return msdDump("short.dat", MsdFormat::Csv, out, errors); });
  EXPECT_EQ(shorter.code, 0);
  EXPECT_EQ(shorter.out,
            "gate,rtu,msd,db_version,status,status_name,flags,flag_letters,value\n"
            "1,7,16,12,0,ok,1,V,1137590272\n"
            "2,7,17,0,0,ok,0,-,0\n");

  // Check treats a wrong size as a finding and exits 1. It also says how the bytes split: 29 = 2 ×
  // 12 + 5.
  const Ran check =
      run([](auto& out, auto& errors) { return msdCheck("short.dat", std::nullopt, out, errors); });
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.out.find("29 bytes, not the 393216 of a whole table: 2 whole records and 5 "
                           "bytes of the next"),
            std::string::npos)
      << check.out;

  // Appending "extra" makes 393216 + 5 = 393221 bytes, which check flags as longer than the table.
  writeFile("long.dat", readFile(MSD_DATABASE_FILE) + "extra");
  const Ran longer =
      run([](auto& out, auto& errors) { return msdCheck("long.dat", std::nullopt, out, errors); });
  EXPECT_EQ(longer.code, 1);
  EXPECT_NE(longer.out.find("393221 bytes, longer than the 393216 of the table"), std::string::npos)
      << longer.out;
}

// A file straight from the driver's save must pass with exit 0. Four bad bindings added to that
// state must each appear under their own heading with a count, followed by the total.
TEST_F(MsdTools, CheckPassesTheDriversOwnFileAndFlagsRecordsThatLookWrong) {
  saveWithDriver(*demoTable());
  const Ran clean = run([](auto& out, auto& errors) {
    return msdCheck(MSD_DATABASE_FILE, std::nullopt, out, errors);
  });
  EXPECT_EQ(clean.code, 0) << clean.out;
  EXPECT_NE(clean.out.find("3 records hold something, of 2 RTUs\nnothing looks wrong\n"),
            std::string::npos)
      << clean.out;

  auto state = demoTable();
  bind(*state, 40, 0, 0x0033, 12, 0, 0);               // an MSD without an RTU
  bind(*state, 41, 7, 0x0010, 12, FLAG_HAS_VALUE, 0);  // gate 1's signal again
  bind(*state, 42, 0xFFFF, 0x0012, 1, 0, 0);           // no RTU has that address
  bind(*state, 43, 21, 0x0104, 2, 0, 0);               // RTU 21's database before its change
  // RTU 21 now has records of version 3 (gate 30) and version 2 (gate 43). The finding lists them
  // in ascending order.
  saveWithDriver(*state);
  const Ran flagged = run([](auto& out, auto& errors) {
    return msdCheck(MSD_DATABASE_FILE, std::nullopt, out, errors);
  });
  EXPECT_EQ(flagged.code, 1);
  for (const char* finding :
       {"MSDs without an RTU (1):\n  gate 40: MSD 0x0033 bound to no RTU",
        "the same RTU and MSD on several gates (1):\n  RTU 7, MSD 0x0010 on gates 1 and 41: an "
        "alarm or RBE report for it reaches gate 1 only",
        "RTU addresses no RTU can have (1):\n  gate 42: RTU 65535",
        "RTUs with records of several database versions (1):\n  RTU 21: versions 2, 3",
        "4 things look wrong\n"}) {
    // Each finding is searched for on its own, so the order of the headings in the output is not
    // checked.
    EXPECT_NE(flagged.out.find(finding), std::string::npos) << finding << "\n" << flagged.out;
  }
}

// With a plant file the check also compares each record with the plant. The plant has only RTU
// COMP (7), with signal 0x0010. Gate 1 matches, but gate 30's RTU 21 and gate 2's MSD 0x0011 are
// flagged.
TEST_F(MsdTools, CheckWithAPlantFlagsWhatThePlantDoesNotHave) {
  writeFile("plant.toml", R"([[rtu]]
name = "COMP"
address = 7
db_version = 12
  [[rtu.signal]]
  name = "SUCT.PRESS.PV"
  msd = 0x0010
  type = "analog"
[[gate]]
id = 1
name = "SUCTION"
address = "COMP:SUCT.PRESS.PV"
type = "analog"
)");
  saveWithDriver(*demoTable());
  const Ran ran = run([](auto& out, auto& errors) {
    return msdCheck(MSD_DATABASE_FILE, std::string("plant.toml"), out, errors);
  });
  EXPECT_EQ(ran.code, 1) << ran.errors;
  for (const char* finding :
       {"RTUs the plant does not have (1):\n  RTU 21 on gate 30\n",
        "MSDs that are no signal of their RTU in the plant (1):\n  gate 2: MSD 0x0011 of RTU 7 "
        "(COMP)",
        "2 things look wrong"}) {
    EXPECT_NE(ran.out.find(finding), std::string::npos) << finding << "\n" << ran.out;
  }
  // A plant that does not parse, here a name given as a number, stops the check as a usage error.
  // It exits 2, and the errors carry the file and its line.
  writeFile("bad.toml", "[[rtu]]\nname = 5\n");
  const Ran refused = run([](auto& out, auto& errors) {
    return msdCheck(MSD_DATABASE_FILE, std::string("bad.toml"), out, errors);
  });
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.errors.find("bad.toml:2"), std::string::npos) << refused.errors;
}

// The generator has a fixed seed of 13, so every run writes the same bytes and gets the same
// findings.
TEST_F(MsdTools, ARandomFileIsDecodedWholeAndFlaggedWithoutFloodingTheScreen) {
  std::mt19937 random(13);
  std::string bytes(MSD_FILE_SIZE, '\0');
  // mt19937 yields 32-bit numbers, and the cast keeps only their low byte.
  for (char& c : bytes) c = static_cast<char>(random());
  writeFile(MSD_DATABASE_FILE, bytes);

  const Ran dump = run([](auto& out, auto& errors) {
    return msdDump(MSD_DATABASE_FILE, MsdFormat::Csv, out, errors);
  });
  EXPECT_EQ(dump.code, 0);
  // Every random record holds something: a header and 32768 lines.
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 32769);

  const Ran check = run([](auto& out, auto& errors) {
    return msdCheck(MSD_DATABASE_FILE, std::nullopt, out, errors);
  });
  EXPECT_EQ(check.code, 1);
  // With random RTU addresses the records name more RTUs than the driver keeps. This is reported
  // as a single finding.
  EXPECT_NE(check.out.find("more RTUs than the driver keeps (1):\n  records bound to "),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("RTUs with records of several database versions ("), std::string::npos)
      << check.out;
  // Long lists of findings are cut off with a "more like these" line, which keeps the whole report
  // under 100 lines.
  EXPECT_NE(check.out.find("more like these"), std::string::npos);
  EXPECT_LT(std::count(check.out.begin(), check.out.end(), '\n'), 100) << check.out;
}

// Diff compares two files record by record and names each gate whose record changed, appeared or
// vanished.
TEST_F(MsdTools, DiffNamesEachRecordThatDiffers) {
  auto state = demoTable();
  saveWithDriver(*state);
  // Each save writes QelMSD.dat, so the file is renamed away before the next save. Two saves of
  // the same state give a.dat and same.dat.
  std::filesystem::rename(MSD_DATABASE_FILE, "a.dat");
  saveWithDriver(*state);
  std::filesystem::rename(MSD_DATABASE_FILE, "same.dat");
  // bind writes state.gates[id] directly, so gates[2] is gate 2. Changing both its MSD and its
  // version yields one line naming both changes.
  state->gates[2].msd = 0x0031;  // COMP's database rebuilt
  state->gates[2].dbVersion = 13;
  // Gate 50 appears only in the new file and gate 30 is emptied, so together with gate 2 the files
  // differ in 3 records.
  bind(*state, 50, 21, 0x0103, 3, 0, 0);
  // A slot set to GATE_PENDING with every other field zero counts as holding nothing. The diff
  // therefore reports gate 30 as only in A.
  state->gates[30] = GateSlot{
      .value = 0, .rtuAddress = 0, .msd = 0, .dbVersion = 0, .status = GATE_PENDING, .flags = 0};
  saveWithDriver(*state);

  const Ran same =
      run([](auto& out, auto& errors) { return msdDiff("a.dat", "same.dat", out, errors); });
  // Diff exits 0 when no record differs and 1 when any record does.
  EXPECT_EQ(same.code, 0);
  EXPECT_NE(same.out.find("the same records\n"), std::string::npos) << same.out;

  const Ran ran =
      run([](auto& out, auto& errors) { return msdDiff("a.dat", MSD_DATABASE_FILE, out, errors); });
  EXPECT_EQ(ran.code, 1);
  EXPECT_NE(ran.out.find("gate 2: MSD 0x0011 -> 0x0031, db version 12 -> 13\n"), std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("gate 30: only in A: RTU 21, MSD 0x0102"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("gate 50: only in B: RTU 21, MSD 0x0103"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("3 records differ\n"), std::string::npos) << ran.out;
}

// Dump, check and diff all refuse a missing path and a directory with exit 2. Dump writes nothing
// to standard output and names the path in its errors, adding "a directory" for the directory.
TEST_F(MsdTools, AFileThatCannotBeReadIsAUsageError) {
  std::filesystem::create_directory("QelMSD.dir");
  for (const char* path : {"missing.dat", "QelMSD.dir"}) {
    const Ran dump = run(
        [path](auto& out, auto& errors) { return msdDump(path, MsdFormat::Text, out, errors); });
    EXPECT_EQ(dump.code, 2) << path;
    EXPECT_TRUE(dump.out.empty());
    EXPECT_NE(dump.errors.find(path), std::string::npos) << dump.errors;
    EXPECT_EQ(run([path](auto& out, auto& errors) {
                return msdCheck(path, std::nullopt, out, errors);
              }).code,
              2);
    EXPECT_EQ(
        run([path](auto& out, auto& errors) { return msdDiff(path, path, out, errors); }).code, 2);
  }
  EXPECT_NE(run([](auto& out, auto& errors) {
              return msdDump("QelMSD.dir", MsdFormat::Text, out, errors);
            }).errors.find("a directory"),
            std::string::npos);
}

// --- config explain ---

class ConfigExplain : public ::testing::Test {
 protected:
  ConfigExplain() { test::resetStandins(); }

  // Runs explainConfig on the text as raw bytes, under the name "dedADO.int", without touching the
  // disk, and returns what it printed. The count it returns is the number of traps, handed back
  // through traps when the caller asks for it.
  static std::string explain(std::string_view text, std::size_t* traps = nullptr) {
    std::ostringstream out;
    const std::size_t count = explainConfig(
        "dedADO.int", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        text.size(), out);
    if (traps != nullptr) *traps = count;
    return out.str();
  }
};

// Each case gives a file, the conclusion printed for it, and a text that must appear in its trap
// note, or none.
TEST_F(ConfigExplain, EachTrapIsFlaggedWithWhatTheDriverConcludes) {
  struct Case {
    const char* file;
    const char* conclusion;  // the line's "->"
    const char* trap;        // nullptr: none
  };
  // The rate starts at 3000 tenths. "ON,30" gives 30 s = 300 tenths, and a bare "ON" takes the
  // held 3000 as seconds, giving 30000 tenths. A second bare "ON" would make 300000, which is too
  // large, so 30000 stays. 9999 s is past 6553 s, so 3000 stays.
  const Case cases[] = {
      {"ALARM=ON\n", "-> alarms on\n", nullptr},
      {"RBE=ON,30\n", "-> RBE on, RBE rate 3000 -> 300 tenths (30 s)\n", nullptr},
      {"RBE = ON : 30\n", "-> RBE on, RBE rate 3000 -> 300 tenths (30 s)\n", nullptr},
      {"ALARM=NONE\n", "-> alarms on\n", "the \"ON\" that switches alarms on is part of \"NONE\""},
      {"alarm=on\n", "-> nothing\n",
       "\"alarm\" is not read: the driver looks for the keyword in "
       "upper case, \"ALARM\""},
      {"Rbe=ON,30\n", "-> nothing\n", "\"Rbe\" is not read"},
      {"RBE=ON 30\n", "read as \"RBE=ON30\"\n  -> RBE on, RBE rate 3000 -> 0 tenths (0 s)\n",
       "in \"ON30\" (the blanks dropped) the 3 is skipped, and 0 s is read"},
      {"RBE=ON\n", "-> RBE on, RBE rate 3000 -> 30000 tenths (3000 s)\n",
       "the rate held, 3000 tenths, is taken as seconds and multiplied by 10 again: 3000 s"},
      {"RBE=ON5\n", "-> RBE on, RBE rate 3000 -> 30000 tenths (3000 s)\n",
       "the 5 of \"ON5\" is the character skipped"},
      {"RBE=ON\nRBE=ON\n", "-> RBE rate kept at 30000 tenths\n", "too large, the rate is kept"},
      {"RBE=ON,0\nRBE=ON\n", "-> RBE rate kept at 0 tenths\n", "multiplied by 10 again: 0 s"},
      {"RBE=ON,9999\n", "-> RBE on, RBE rate kept at 3000 tenths\n", "out of range (0 to 6553 s)"},
      {"RBE=OFF;ALARM=ON\n", "-> alarms on, RBE on, RBE rate 3000 -> 30000 tenths",
       "both keywords on one line share its first \"=\""},
      {"ALARM=ON\nALARM=OFF\n", "-> nothing\n", "this does not switch alarms off"},
      {"ALARM=ON\nRB", "",
       "line 2: \"RB\": not read. A last line without a line feed counts "
       "only with 3 or more characters"},
  };
  // An empty conclusion, as in the last case, matches any output, so that case checks only its
  // trap text.
  for (const auto& c : cases) {
    std::size_t traps = 0;
    const std::string out = explain(c.file, &traps);
    SCOPED_TRACE(std::string(c.file) + "\n" + out);
    EXPECT_NE(out.find(c.conclusion), std::string::npos);
    if (c.trap == nullptr) {
      EXPECT_EQ(traps, 0u);
      // A case without a trap must count zero traps and print that it found none.
      EXPECT_NE(out.find("no traps\n"), std::string::npos);
    } else {
      EXPECT_GE(traps, 1u);
      EXPECT_NE(out.find(c.trap), std::string::npos);
    }
  }
}

TEST_F(ConfigExplain, AFileWithEveryTrapEndsWithTheDriversOwnConclusion) {
  test::FreshDirectory directory;
  writeFile("dedADO.int", "ALARM=NONE\r\nalarm=on\nRBE=ON\nRBE=ON 30\n");
  const Ran ran =
      run([](auto& out, auto& errors) { return configExplain("dedADO.int", out, errors); });
  EXPECT_EQ(ran.code, 0);
  EXPECT_NE(ran.out.find("line 1: \"ALARM=NONE\\x0D\", read as \"ALARM=NONE\""), std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("  driver log: DedADO: Support Alarm handler !!!\n"), std::string::npos)
      << ran.out;
  EXPECT_NE(ran.out.find("The driver concludes: alarms on, RBE on, RBE rate 0 tenths (0 s)\n4 "
                         "traps\n"),
            std::string::npos)
      << ran.out;
  // The output must not put the fault on the tool's own reading of any line.
  EXPECT_EQ(ran.out.find("this tool's reading is at fault"), std::string::npos) << ran.out;
}

TEST_F(ConfigExplain, TheLineTheReadCapCutsIsNotRead) {
  // A first line that ends 4 bytes short of the cap: "ALARM=ON" runs past it.
  const std::string file = std::string(4091, 'x') + "\nALARM=ON\n";
  std::size_t traps = 0;
  const std::string out = explain(file, &traps);
  EXPECT_EQ(traps, 1u) << out;
  EXPECT_NE(out.find("line 2 and the rest: not read. The driver reads the first 4096 bytes"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("driver log: DedADO: DedADO.int longer than 4096 bytes"), std::string::npos)
      << out;
  EXPECT_NE(out.find("The driver concludes: alarms off"), std::string::npos) << out;
  // The first line's kept characters beyond 135 are dropped, and the driver says so.
  EXPECT_NE(out.find("driver log: DedADO: Line of DedADO.int longer than 135 characters, 3956 "
                     "dropped"),
            std::string::npos)
      << out;
}

TEST_F(ConfigExplain, AMissingFileIsAUsageErrorThatSaysWhatTheDriverDoes) {
  test::FreshDirectory directory;
  const Ran ran =
      run([](auto& out, auto& errors) { return configExplain("dedADO.int", out, errors); });
  EXPECT_EQ(ran.code, 2);
  EXPECT_NE(ran.errors.find("dedADO.int: no such file (without a readable \"dedADO.int\" the "
                            "driver runs with alarms and RBE off)"),
            std::string::npos)
      << ran.errors;
}

// --- plant check ---

TEST(PlantCheck, TheDemoPlantIsAcceptedAndABrokenOneRefusedWithItsLine) {
  test::resetStandins();
  const std::string demo = std::string(DEDADO_EXAMPLES_DIR) + "/demo-plant.toml";
  const Ran accepted =
      run([&demo](auto& out, auto& errors) { return plantCheck(demo, out, errors); });
  // The demo plant passes with exit 0. Its summary lists the RTUs by name and address and ends
  // with the conclusion drawn from its config.
  EXPECT_EQ(accepted.code, 0) << accepted.out;
  EXPECT_NE(accepted.out.find("a plant `dedado run` accepts\n  3 RTUs: COMP (7)"),
            std::string::npos)
      << accepted.out;
  EXPECT_NE(
      accepted.out.find("The driver concludes: alarms on, RBE on, RBE rate 100 tenths (10 s)"),
      std::string::npos)
      << accepted.out;

  // A note does not refuse a plant: the demo still exits 0 even though RTU WELLS has a 5-character
  // name.
  EXPECT_NE(accepted.out.find("  note: RTU WELLS: a name of more than 4 characters"),
            std::string::npos)
      << accepted.out;

  test::FreshDirectory directory;
  // Gate 1 writes "tk3" in lower case and gate 3 uses "!!TK3 poll", and neither draws a note. Only
  // gate 2, which names the unknown RTU TK4, gets one, and the check still exits 0.
  writeFile("stray.toml", R"([[rtu]]
name = "TK3"
address = 12
[[gate]]
id = 1
name = "LEVEL"
address = "tk3:TK1.LEVEL.PV"
[[gate]]
id = 2
name = "STRAY"
address = "!mTK4:TK1.HIGH.SW"
type = "logical"
[[gate]]
id = 3
name = "POLL"
address = "!!TK3 poll"
)");
  const Ran noted =
      run([](auto& out, auto& errors) { return plantCheck("stray.toml", out, errors); });
  EXPECT_EQ(noted.code, 0) << noted.out;
  EXPECT_NE(noted.out.find("  note: gate 2 (STRAY): its address \"!mTK4:TK1.HIGH.SW\" names RTU "
                           "TK4, which the plant does not have"),
            std::string::npos)
      << noted.out;
  EXPECT_EQ(noted.out.find("note: gate 1"), std::string::npos) << noted.out;
  EXPECT_EQ(noted.out.find("note: gate 3"), std::string::npos) << noted.out;

  writeFile("broken.toml",
            "[[rtu]]\nname = \"A\"\naddress = 1\n[[rtu]]\nname = \"A\"\naddress = 2\n");
  const Ran refused =
      run([](auto& out, auto& errors) { return plantCheck("broken.toml", out, errors); });
  // A plant file the run refuses is an input the command cannot use, from `plant check` as from
  // `run`: a usage error.
  EXPECT_EQ(refused.code, EXIT_USAGE);
  // The refusal is written to standard output as file:line, not to the errors stream.
  EXPECT_NE(refused.out.find("broken.toml:4:"), std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("refused"), std::string::npos) << refused.out;

  // A plant file that does not exist also exits 2.
  EXPECT_EQ(run([](auto& out, auto& errors) { return plantCheck("none.toml", out, errors); }).code,
            2);
}

// --- make-plant ---

TEST(MakePlant, WritesThePlantOrSaysWhyNotWithAUsageError) {
  // makePlant must write exactly what generatePlant returns for the same GeneratedPlant, and exit
  // EXIT_PASSED.
  test::FreshDirectory directory;
  const GeneratedPlant small{2, 3};
  const Ran written = run([&](auto& out, auto& errors) {
    return makePlant(small, std::string("p.toml"), out, errors);
  });
  EXPECT_EQ(written.code, EXIT_PASSED);
  // The file is read back whole so it can be compared byte for byte.
  std::ifstream file("p.toml");
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(text, generatePlant(small));
  // A file that cannot be written is an output the command cannot use.
  const Ran refused = run([&](auto& out, auto& errors) {
    return makePlant(small, std::string("no/such/directory/p.toml"), out, errors);
  });
  EXPECT_EQ(refused.code, EXIT_USAGE);
  EXPECT_NE(refused.errors.find("cannot write no/such/directory/p.toml"), std::string::npos);
}

}  // namespace
}  // namespace dedado::tools
