// The port commands and the whole-port operations on a line the test plays: the calls they make,
// and the outcomes a pseudo-terminal cannot produce (a partial write, a failed close).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fake_line.h"
#include "serial/port_commands.h"
#include "serial/port_operations.h"
#include "support/instance_block.h"

namespace dedado {
namespace {

using Calls = std::vector<std::string>;

// The name and its terminating NUL, the rest of the 12 bytes cleared.
void putName(char (&field)[12], std::string_view text) {
  // Zeroing first leaves no bytes behind the name, and copying at most 11 characters always leaves
  // a NUL in the last byte.
  std::memset(field, 0, sizeof field);
  text.copy(field, sizeof field - 1);
}

// Drives the port commands and whole-port operations on a FakeLine, so each test can check the
// exact calls made and give the outcomes a real line cannot.
class PortOperationsTest : public ::testing::Test {
 protected:
  VpiState& state() { return block_.state(); }

  void name(std::string_view text) { putName(state().portName, text); }

  test::InstanceBlock block_;
  test::FakeLine line_;
};

TEST_F(PortOperationsTest, OpenFromStateHandsTheBlocksPortToTheLine) {
  name("COM3");
  // The byte-for-byte compare below requires the settings to reach the line exactly as held in the
  // block.
  state().portSettings = PortSettings{9600, 7, 0xA1, 2, 0xA2, 1, 0xA3};
  state().portFlags = 0x8202;
  state().portHandle = 17;

  // 40 is the FakeLine's first handle, answered for its first successful open.
  EXPECT_EQ(PortOpenFromState(line_, state()), 40);
  ASSERT_EQ(line_.opens.size(), 1u);
  EXPECT_EQ(line_.opens[0].name, "COM3");
  EXPECT_EQ(std::memcmp(&line_.opens[0].settings, &state().portSettings, sizeof(PortSettings)), 0);
  EXPECT_EQ(line_.opens[0].flags, 0x8202);
  EXPECT_EQ(line_.calls, Calls{"open"}) << "the handle held is not looked at";

  // Any open result other than COM_DONE yields NO_PORT, and the FakeLine hands out no handle for
  // it.
  for (std::int32_t refused : {1, 4, 5}) {
    line_.openResult = refused;
    EXPECT_EQ(PortOpenFromState(line_, state()), NO_PORT) << refused;
  }
}

TEST_F(PortOperationsTest, OpenFromStateRefusesANameWithoutItsEnd) {
  // A name filling all 12 bytes with no NUL is refused before the line is called at all.
  std::memset(state().portName, 'A', sizeof state().portName);
  EXPECT_EQ(PortOpenFromState(line_, state()), NO_PORT);
  EXPECT_TRUE(line_.calls.empty());
  name("ABCDEFGHIJK");  // 11 characters and the NUL: the longest name
  EXPECT_EQ(PortOpenFromState(line_, state()), 40);
}

// The port is purged before the write, and the answer 1 comes only when the write is done with all
// 5 bytes.
TEST_F(PortOperationsTest, WriteAllPurgesThenWritesAndCountsOnlyAWholeWrite) {
  state().portHandle = 9;
  const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(PortWriteAll(line_, state(), bytes, 5), 1);
  EXPECT_EQ(line_.calls, (Calls{"purge 9", "write 9 5"}));

  // A short write of 3 bytes answers 0, as does a failed write.
  line_.writeResult = COM_SHORT;
  line_.writeCount = 3;
  EXPECT_EQ(PortWriteAll(line_, state(), bytes, 5), 0) << "3 of 5 written";

  line_.writeResult = COM_CALL_FAILED;
  EXPECT_EQ(PortWriteAll(line_, state(), bytes, 5), 0);

  line_.writeResult = COM_DONE;  // a line that claims done with fewer bytes is not believed
  line_.writeCount = 4;
  EXPECT_EQ(PortWriteAll(line_, state(), bytes, 5), 0);
}

TEST_F(PortOperationsTest, ReadAllCountsOnlyAWholeRead) {
  state().portHandle = 9;
  std::uint8_t buffer[10] = {};
  // A read is made once for the full 10 bytes on the block's handle.
  EXPECT_EQ(PortReadAll(line_, state(), buffer, 10), 1);
  EXPECT_EQ(line_.calls, Calls{"read 9 10"});

  line_.readResult = COM_CALL_FAILED;
  // A failed read answers 0 even though it reports 4 bytes.
  line_.readCount = 4;
  EXPECT_EQ(PortReadAll(line_, state(), buffer, 10), 0);
}

// With the block left as given, no port is open, so neither transfer touches the line.
TEST_F(PortOperationsTest, WholePortTransfersNeedAnOpenPort) {
  std::uint8_t buffer[4] = {};
  EXPECT_EQ(PortWriteAll(line_, state(), buffer, 4), 0);
  EXPECT_EQ(PortReadAll(line_, state(), buffer, 4), 0);
  EXPECT_TRUE(line_.calls.empty());
}

TEST_F(PortOperationsTest, CloseWithNoPortOpenCallsNothing) {
  EXPECT_EQ(closePort(state(), line_), VPI_DONE);
  EXPECT_TRUE(line_.calls.empty());
}

// The handle is kept after a failed close, so the next close tries the same handle again and then
// clears it.
TEST_F(PortOperationsTest, AFailedCloseKeepsThePortOpen) {
  state().portHandle = 9;
  line_.closeResult = COM_CALL_FAILED;
  EXPECT_EQ(closePort(state(), line_), VPI_COMM_FAIL);
  EXPECT_EQ(state().portHandle, 9);

  line_.closeResult = COM_DONE;
  EXPECT_EQ(closePort(state(), line_), VPI_DONE);
  EXPECT_EQ(state().portHandle, NO_PORT);
  EXPECT_EQ(line_.calls, (Calls{"close 9", "close 9"}));
}

TEST_F(PortOperationsTest, SetupGoesOnWhenTheCloseForANewNameFails) {
  name("COM1");
  state().portHandle = 9;
  line_.closeResult = COM_CALL_FAILED;
  PortData data{};
  putName(data.portName, "COM2");
  data.pollPeriod = 30;
  // A nonzero baud makes setup take these settings and the poll period of 30, which becomes the
  // time-out set on the new handle.
  data.portSettings = PortSettings{19200, 8, 0, 0, 0, 0, 0};

  EXPECT_EQ(setUpPort(state(), data, line_), VPI_DONE);
  // The close for the new name failed; the new port then takes the place of the handle, which
  // is given up once more rather than lost.
  EXPECT_EQ(line_.calls, (Calls{"close 9", "open", "close 9", "timeout 40 30"}));
  EXPECT_EQ(state().portHandle, 40);
  EXPECT_EQ(state().active, 1u);
}

// Setup with the name already held makes no close; the failed open then leaves handle 9 in place
// and reports failure.
TEST_F(PortOperationsTest, SetupWithTheSameNameDoesNotClose) {
  name("COM1");
  state().portHandle = 9;
  state().pollPeriod = 100;
  line_.openResult = COM_OPEN_FAILED;
  PortData data{};
  putName(data.portName, "COM1");

  EXPECT_EQ(setUpPort(state(), data, line_), VPI_COMM_FAIL);
  EXPECT_EQ(line_.calls, Calls{"open"});
  EXPECT_EQ(state().portHandle, 9);
}

TEST_F(PortOperationsTest, NamesCompareExactly) {
  name("com1");
  state().portHandle = 9;
  PortData data{};
  putName(data.portName, "COM1");
  EXPECT_EQ(setUpPort(state(), data, line_), VPI_DONE);
  // The names differ only in letter case, yet setup closes the held port first as it does for any
  // other name.
  EXPECT_EQ(line_.calls.front(), "close 9") << "letter case makes another name";
}

}  // namespace
}  // namespace dedado
