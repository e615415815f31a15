// The configuration file, read from the current directory of a fresh test directory.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "lifecycle/config_file.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

void writeFile(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

struct ConfigCase {
  const char* name;
  std::string content;
  std::uint8_t alarmsOn;
  std::uint8_t rbeOn;
  std::uint16_t rbeRate;
  std::vector<std::string> lines;
};

// Test names show the case's name, not its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

class ConfigFile : public test::StandinTest, public ::testing::WithParamInterface<ConfigCase> {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // The defaults start-up sets before reading the file.
    block_->alarmsOn = 0;
    block_->rbeOn = 0;
    block_->rbeRate = 3000;
  }
  test::FreshDirectory directory_;
  test::InstanceBlock block_;
};

TEST_P(ConfigFile, SetsAlarmsRbeAndRate) {
  const auto& c = GetParam();
  writeFile("dedADO.int", c.content);
  EXPECT_EQ(readConfigFile(block_.state()), 1);
  EXPECT_EQ(block_->alarmsOn, c.alarmsOn);
  EXPECT_EQ(block_->rbeOn, c.rbeOn);
  EXPECT_EQ(block_->rbeRate, c.rbeRate);
  EXPECT_EQ(logTexts(), c.lines);
}

const std::string ALARM_LINE = "DedADO: Support Alarm handler !!!";
std::string rateLine(int seconds) {
  return "DedADO: Support RBE handler, SCAN RATE=" + std::to_string(seconds) + " sec";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFile,
    ::testing::Values(
        ConfigCase{"Empty", "", 0, 0, 3000, {}},
        ConfigCase{
            "BlanksDropped", "ALARM = ON\nRBE = ON, 30\n", 1, 1, 300, {ALARM_LINE, rateLine(30)}},
        ConfigCase{"CharacterAfterOnSkipped", "RBE=ON 30\n", 0, 1, 0, {rateLine(0)}},
        ConfigCase{"ColonSeparator", "RBE = ON : 30\n", 0, 1, 300, {rateLine(30)}},
        ConfigCase{"NoNumberMultipliesTheRateHeld", "RBE=ON\n", 0, 1, 30000, {rateLine(3000)}},
        ConfigCase{"SkippedDigitAndNothingAfter", "RBE=ON5\n", 0, 1, 30000, {rateLine(3000)}},
        ConfigCase{
            "LaterNumberWins", "RBE=ON,30\nRBE=ON,45\n", 0, 1, 450, {rateLine(30), rateLine(45)}},
        ConfigCase{"LowerCaseIgnored", "alarm=on\nrbe=on,5\n", 0, 0, 3000, {}},
        ConfigCase{"OnInsideNone", "ALARM=NONE\n", 1, 0, 3000, {ALARM_LINE}},
        ConfigCase{"Off", "ALARM=OFF\nRBE=OFF\n", 0, 0, 3000, {}},
        ConfigCase{"NoEquals", "ALARM ON\nRBE ON 5\n", 0, 0, 3000, {}},
        ConfigCase{"EqualsBeforeTheKeyword", "X=1;ALARM ON\n", 1, 0, 3000, {ALARM_LINE}},
        ConfigCase{
            "OneLineBothKeywords", "RBE=OFF;ALARM=ON\n", 1, 1, 30000, {ALARM_LINE, rateLine(3000)}},
        ConfigCase{"NothingSetsBackToOff", "ALARM=ON\nALARM=OFF\n", 1, 0, 3000, {ALARM_LINE}},
        ConfigCase{"CarriageReturnsTabsAndHighBytes",
                   "\tAL\xE9"
                   "ARM\t=\tON\r\nR\x01"
                   "BE=ON,7\r\n",
                   1,
                   1,
                   70,
                   {ALARM_LINE, rateLine(7)}},
        ConfigCase{"LastLineWithoutLineFeedExamined", "RBE=ON,12", 0, 1, 120, {rateLine(12)}},
        // A rate whose tenfold does not fit the 16-bit field, or a negative one, leaves the rate.
        ConfigCase{"LargestRate", "RBE=ON,6553\n", 0, 1, 65530, {rateLine(6553)}},
        ConfigCase{"RateTooLarge",
                   "RBE=ON,6554\n",
                   0,
                   1,
                   3000,
                   {"DedADO: RBE SCAN RATE=6554 sec out of range (0 to 6553 sec), rate kept at "
                    "3000 tenths"}},
        ConfigCase{"NegativeRate",
                   "RBE=ON,-5\n",
                   0,
                   1,
                   3000,
                   {"DedADO: RBE SCAN RATE=-5 sec out of range (0 to 6553 sec), rate kept at 3000 "
                    "tenths"}},
        ConfigCase{"HugeRate",
                   "RBE=ON,99999999999999999999\n",
                   0,
                   1,
                   3000,
                   {"DedADO: RBE SCAN RATE=2147483648 sec out of range (0 to 6553 sec), rate kept "
                    "at 3000 tenths"}},
        ConfigCase{"HeldRateTooLargeToMultiplyAgain",
                   "RBE=ON\nRBE=ON\n",
                   0,
                   1,
                   30000,
                   {rateLine(3000), rateLine(30000),
                    "DedADO: RBE SCAN RATE=30000 sec too large, rate kept at 30000 tenths"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigFile, MissingFileKeepsTheDefaults) {
  EXPECT_EQ(readConfigFile(block_.state()), 0);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: File DedADO.int not found !"});
  EXPECT_EQ(block_->rbeRate, 3000);
  EXPECT_EQ(block_->alarmsOn | block_->rbeOn, 0);
}

// A line keeps at most 135 characters: the rest is dropped, logged, and never written past the
// 136-byte buffer (AddressSanitizer watches the exact-size buffer below).
TEST_F(ConfigFile, LongLinesKeepTheirFirst135Characters) {
  const std::string filler(130, 'x');
  writeFile("dedADO.int", "ALARM=ON" + filler + "RBE=ON,30\n" + filler + "ALARM=ON\n");
  EXPECT_EQ(readConfigFile(block_.state()), 1);
  EXPECT_EQ(block_->alarmsOn, 1);
  EXPECT_EQ(block_->rbeOn, 0);  // its keyword lay beyond the 135th character
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{
                "DedADO: Line of DedADO.int longer than 135 characters, 12 dropped", ALARM_LINE,
                "DedADO: Line of DedADO.int longer than 135 characters, 3 dropped"}));
}

TEST_F(ConfigFile, ReadLineFillsAtMostTheBuffer) {
  struct Case {
    std::string content;
    std::vector<std::pair<int, std::string>> reads;  // result and, for 1, the kept text
  };
  const std::string kept135(135, 'k');
  const std::vector<Case> cases{
      {"", {{0, ""}}},
      {"\n\nab", {{1, ""}, {1, ""}, {0, ""}}},
      {"x\n a\tb c ", {{1, "x"}, {1, "abc"}, {0, ""}}},
      {std::string(135, 'k') + "\n", {{1, kept135}, {0, ""}}},
      {std::string(135, 'k') + "zz", {{1, kept135}, {0, ""}}},
      {" a\x7F\x80\x20"
       "b\r\n",
       {{1,
         "a\x7F"
         "b"},
        {0, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile("lines.txt", c.content);
    std::FILE* file = std::fopen("lines.txt", "r");
    ASSERT_NE(file, nullptr);
    for (const auto& [result, text] : c.reads) {
      auto buffer = std::make_unique<std::array<char, CONFIG_LINE_SIZE>>();
      buffer->fill('\0');
      EXPECT_EQ(readConfigLine(file, *buffer), result);
      if (result == 1) {
        EXPECT_EQ(std::string(buffer->data()), text);
      }
    }
    std::fclose(file);
  }
}

}  // namespace
}  // namespace dedado
