// The configuration file, read from the current directory of a fresh test directory.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config_file_fixture.h"
#include "lifecycle/config_file.h"
#include "lifecycle/config_lines.h"

namespace dedado::test {
namespace {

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

// What each line did to the rate, said by the examiner itself (the operator tools explain a file
// from it), agreeing with the line it logs.
TEST_F(ConfigFile, TheExaminerSaysWhatBecameOfTheRate) {
  struct Case {
    const char* line;
    std::uint16_t held;
    RbeRateOutcome outcome;
    std::uint16_t after;
  };
  const Case cases[] = {
      {"ALARM=ON", 3000, RbeRateOutcome::UNTOUCHED, 3000},
      {"RBE=OFF", 3000, RbeRateOutcome::UNTOUCHED, 3000},
      {"RBE=ON,30", 3000, RbeRateOutcome::SET, 300},
      {"RBE=ON", 3000, RbeRateOutcome::SET, 30000},
      {"RBE=ON,6554", 3000, RbeRateOutcome::OUT_OF_RANGE, 3000},
      {"RBE=ON,-5", 3000, RbeRateOutcome::OUT_OF_RANGE, 3000},
      {"RBE=ON", 30000, RbeRateOutcome::TOO_LARGE, 30000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ConfigSettings settings{.alarmsOn = 0, .rbeOn = 0, .rbeRate = c.held};
    EXPECT_EQ(examineConfigLine(settings, c.line), c.outcome);
    EXPECT_EQ(settings.rbeRate, c.after);
  }
}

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

// The splitter on bytes, fed whole and one byte at a time: the kept text of each line, and
// whether a last line without its line feed counts.
TEST_F(ConfigFile, TheSplitterKeepsAtMost135CharactersOfEachLine) {
  class Lines final : public ConfigLineSink {
   public:
    void onConfigLine(const char* line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
  };
  struct Case {
    std::string content;
    std::vector<std::string> lines;
  };
  const std::string kept135(135, 'k');
  const std::vector<Case> cases{
      {"", {}},
      {"\n\nab", {"", ""}},
      {"\n\nabc", {"", "", "abc"}},
      {"x\n a\tb c ", {"x", "abc"}},
      {kept135 + "\n", {kept135}},
      {kept135 + "zz", {kept135}},
      {" a\x7F\x80\x20"
       "b\r\n",
       {"a\x7F"
        "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    for (const bool byteByByte : {false, true}) {
      Lines sink;
      ConfigLineSplitter splitter;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.content.data());
      if (byteByByte) {
        for (std::size_t i = 0; i < c.content.size(); ++i) splitter.feed({bytes + i, 1}, sink);
      } else {
        splitter.feed({bytes, c.content.size()}, sink);
      }
      splitter.finish(sink);
      EXPECT_EQ(sink.lines, c.lines);
    }
  }
}

// Only a regular file is read: a directory is no empty configuration; it is logged and the
// defaults hold. (A FIFO and a link to a device, POSIX's own: config_file_test_posix.cpp.)
TEST_F(ConfigFile, WhatIsNotARegularFileIsRefusedWithALine) {
  const std::vector<std::string> refused{"DedADO: File DedADO.int not found !",
                                         "DedADO: DedADO.int is not a regular file, not read"};
  std::filesystem::create_directory("dedADO.int");
  EXPECT_EQ(readConfigFile(block_.state()), 0);
  EXPECT_EQ(logTexts(), refused);
  EXPECT_EQ(block_->rbeRate, 3000);
  EXPECT_EQ(block_->alarmsOn | block_->rbeOn, 0);
}

// The first 4096 bytes are read; the line they cut and every line after them are not, and a line
// says so. A file of exactly 4096 bytes is read whole.
TEST_F(ConfigFile, AFileLongerThanTheCapIsReadUpToItsLastWholeLine) {
  std::string padding;
  while (padding.size() < CONFIG_FILE_MAX - 20) padding += "# comment line......\n";
  padding.resize(CONFIG_FILE_MAX - 20);
  std::string content = padding + "ALARM=ON\n";  // ends within the cap
  content += std::string(CONFIG_FILE_MAX - content.size() - 2, '#') + "\n";
  content += "RBE=ON,30\n";  // cut by the cap
  writeFile("dedADO.int", content);
  EXPECT_EQ(readConfigFile(block_.state()), 1);
  EXPECT_EQ(block_->alarmsOn, 1);
  EXPECT_EQ(block_->rbeOn, 0);
  EXPECT_EQ(logTexts().back(),
            "DedADO: DedADO.int longer than 4096 bytes, the lines past them not read");

  test::resetStandins();
  block_->alarmsOn = 0;
  std::string exact;
  while (exact.size() < CONFIG_FILE_MAX - 8) exact += "#\n";
  exact += "ALARM=ON";
  ASSERT_EQ(exact.size(), CONFIG_FILE_MAX);
  writeFile("dedADO.int", exact);
  EXPECT_EQ(readConfigFile(block_.state()), 1);
  EXPECT_EQ(block_->alarmsOn, 1);
  EXPECT_EQ(logTexts(), std::vector<std::string>{ALARM_LINE});
}

}  // namespace
}  // namespace dedado::test
