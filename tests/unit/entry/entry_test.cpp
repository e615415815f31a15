/*
 * Tests the driver's entry point, dispatchCommand, one command at a time. Each test builds a
 * VpiRequest from a state pointer, a command number, two numbers and a data record pointer. It
 * then checks the return code and what the call left in the standins: the host log and the
 * registration counts. The info test also checks which bytes of the record are written, and the
 * banner test checks DRIVER_BANNER's layout byte by byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "entry/command_table.h"
#include "entry/driver_info.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

using test::StandinTest;

class EntryTest : public StandinTest {};

TEST_F(EntryTest, InfoFillsTheRecordWithoutAnInstanceBlockAndKeepsTheHostsBytes) {
  // The test runs once with a null state and once with a pointer that is not a real block, so the
  // info answer must come without reading the state.
  for (void* state : {static_cast<void*>(nullptr), reinterpret_cast<void*>(0x1234)}) {
    DriverInfo info{};
    // Filling the record with 0xAB first lets the final loop prove that the host-owned bytes were
    // never written.
    std::memset(&info, 0xAB, sizeof info);
    VpiRequest request{state, VPI_INFO, 3, 0, &info};

    EXPECT_EQ(dispatchCommand(&request), VPI_DONE);
    EXPECT_EQ(info.driverCode, 70);
    EXPECT_STREQ(info.title, "Bristol Babcock, DPC 3330/5");
    EXPECT_EQ(info.banner, DRIVER_BANNER);
    EXPECT_EQ(info.stateSize, 395600);
    EXPECT_EQ(info.infoFlag1, 1);
    EXPECT_EQ(info.infoFlag2, 1);
    for (auto byte : info.hostOwned) EXPECT_EQ(byte, 0xAB) << "bytes 20 to 27 belong to the host";
  }
}

TEST_F(EntryTest, BannerIsTheBoxOfSixLinesInCodePage437) {
  const std::string banner = DRIVER_BANNER;
  // 385 bytes is the leading line feed plus six lines of 63 characters, each followed by its own
  // line feed: 1 + 6 × 64 = 385.
  ASSERT_EQ(banner.size(), 385u);
  ASSERT_EQ(banner[0], '\n');

  std::vector<std::string> lines;
  // The loop starts after the leading line feed and takes the text up to each next line feed. A
  // last line without its line feed fails the assertion instead of being silently kept.
  for (std::size_t start = 1; start < banner.size();) {
    const auto end = banner.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "every line ends in a line feed";
    lines.push_back(banner.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 6u);
  for (const auto& line : lines) EXPECT_EQ(line.size(), 63u) << line;

  auto repeat = [](unsigned char c, std::size_t n) { return std::string(n, static_cast<char>(c)); };
  const std::string vertical = "\xB3";
  EXPECT_EQ(lines[0], "\xDA" + repeat(0xC4, 61) + "\xBF");
  EXPECT_EQ(lines[1], vertical + " " + repeat(0xDB, 5) + repeat(0xB2, 6) + repeat(0xB1, 6) +
                          repeat(0xB0, 6) + " V P I B B K " + repeat(0xB0, 6) + repeat(0xB1, 6) +
                          repeat(0xB2, 6) + repeat(0xDB, 5) + " " + vertical);
  EXPECT_EQ(lines[2],
            vertical + "    Bristol Babcock Communication Layer, Driver installed.   " + vertical);
  EXPECT_EQ(lines[3],
            vertical + "        Bristol Babcock DPC33xx family, NetWork 3000         " + vertical);
  EXPECT_EQ(lines[4].substr(0, 8), vertical + "       ");
  const std::string notice = lines[4].substr(8, 46);
  EXPECT_EQ(notice.substr(46 - 14), "- Version 7.00");
  EXPECT_EQ(lines[4].substr(54), "        " + vertical);
  EXPECT_EQ(lines[5], "\xC0" + repeat(0xC4, 61) + "\xD9");
}

// Commands 2, 4, 6 and 10 answer without reading the data record or the block, so a request that
// carries neither is answered.
TEST_F(EntryTest, FixedCommandsTouchNoRecord) {
  const std::array<std::pair<std::int32_t, std::int32_t>, 4> cases = {
      {{2, VPI_DONE}, {4, VPI_REJECT}, {6, VPI_REJECT}, {10, VPI_REJECT}}};
  for (auto [command, expected] : cases) {
    VpiRequest request{nullptr, command, 0, 0, nullptr};
    EXPECT_EQ(dispatchCommand(&request), expected) << "command " << command;
  }
}

TEST_F(EntryTest, EmptySlotsAndNumbersOutsideTheTableAreRefusedWithoutACall) {
  // The command numbers cover the empty slots 0, 8 and 9, negative numbers, numbers past the
  // table's end, and the most negative 32-bit value.
  for (std::int32_t command : {0, 8, 9, -1, 16, 1000, INT32_MIN}) {
    VpiRequest request{nullptr, command, 0, 0, nullptr};
    EXPECT_EQ(dispatchCommand(&request), VPI_REJECT) << "command " << command;
  }
  EXPECT_EQ(COMMAND_TABLE[0], nullptr);
  EXPECT_EQ(COMMAND_TABLE[8], nullptr);
  EXPECT_EQ(COMMAND_TABLE[9], nullptr);
  EXPECT_EQ(dispatchCommand(nullptr), VPI_REJECT);
  // An empty host log and no registrations show that a refused command caused no side effect.
  EXPECT_TRUE(standin::host::log().empty());
  EXPECT_TRUE(standin::bsi::registrations().empty());
}

TEST_F(EntryTest, StopEndsTheRegistrationAndLogsOnlyAFailure) {
  test::InstanceBlock block;
  VpiRequest request{block.raw(), VPI_STOP, 0, 0, nullptr};

  EXPECT_EQ(dispatchCommand(&request), VPI_DONE);
  EXPECT_EQ(standin::bsi::counts().unregister, 1u);
  EXPECT_TRUE(standin::host::log().empty());

  // Making the standin's unregistration return -3 takes the failure path. The command still
  // answers done, but now logs exactly one line, at level 32.
  bsi()->setUnregisterResult(-3);
  EXPECT_EQ(dispatchCommand(&request), VPI_DONE) << "a failed unregistration is still done";
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: UNRegisterMex failed"});
  EXPECT_EQ(standin::host::log().at(0).level, 32);
}

}  // namespace
}  // namespace dedado
