// The port commands as the host calls them, on pseudo-terminals through the command table.

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entry/command_table.h"
#include "pseudo_terminal.h"
#include "serial/serial_line.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

using test::PseudoTerminal;

// Eight data bits at the given speed; every other setting is left zero.
PortSettings lineAt(std::uint16_t baud) {
  PortSettings s{};
  s.baudRate = baud;
  s.byteSize = 8;
  return s;
}

// The name must leave room for its terminating NUL in the fixed field, which was zeroed along with
// the rest of the record.
PortData portData(const std::string& name, std::int32_t pollPeriod, PortSettings settings) {
  PortData data{};
  EXPECT_LT(name.size(), sizeof data.portName) << name;
  name.copy(data.portName, sizeof data.portName - 1);
  data.pollPeriod = pollPeriod;
  data.portSettings = settings;
  return data;
}

// The tests take a system port handle to be the file descriptor itself, which tcgetattr and fcntl
// below rely on.
int descriptorOf(PortHandle handle) {
  return static_cast<int>(handle);
}

// Each test gets a fresh instance block and its own pseudo-terminal, and runs the port commands
// through the command table as the host would.
class PortCommandsTest : public test::StandinTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(standin::host::log().empty()) << "the port commands write no log line";
    // A port left open would keep holding the pseudo-terminal, so it is closed here before the
    // base teardown.
    if (state().portHandle != NO_PORT) systemLine().ComClose(state().portHandle);
    test::StandinTest::TearDown();
  }

  VpiState& state() { return block_.state(); }

  // The request carries the block, the command and the data pointer; the two zero fields are not
  // used by these commands.
  std::int32_t run(std::int32_t command, void* data = nullptr) {
    VpiRequest request{block_.raw(), command, 0, 0, data};
    return dispatchCommand(&request);
  }
  std::int32_t setup(PortData data) { return run(VPI_PORT_SETUP, &data); }

  termios openSettings() {
    termios line{};
    EXPECT_EQ(tcgetattr(descriptorOf(state().portHandle), &line), 0);
    return line;
  }

  speed_t openSpeed() {
    const termios line = openSettings();
    return cfgetospeed(&line);
  }

  // Whether the system still refuses a second open of the pseudo-terminal (the driver holds it).
  static bool heldByTheDriver(const PseudoTerminal& pty) {
    PortHandle handle = NO_PORT;
    // The check depends on the system refusing a second open while the driver holds the
    // pseudo-terminal; a successful probe is closed at once so it holds nothing itself.
    if (systemLine().ComOpen(pty.path().c_str(), lineAt(9600), 0, handle) != COM_DONE) {
      return true;
    }
    systemLine().ComClose(handle);
    return false;
  }

  test::InstanceBlock block_;
  PseudoTerminal pty_;
};

TEST_F(PortCommandsTest, SetupOpensThePortWithAReadTimeOutFromThePollPeriod) {
  state().portFlags = 0x0101;
  EXPECT_EQ(setup(portData(pty_.nameUnderDev(), 25, lineAt(19200))), VPI_DONE);

  EXPECT_NE(state().portHandle, NO_PORT);
  EXPECT_EQ(state().active, 1u);
  EXPECT_EQ(state().pollPeriod, 25);
  EXPECT_EQ(std::string(state().portName), pty_.nameUnderDev());
  EXPECT_EQ(state().portSettings.baudRate, 19200);
  const termios line = openSettings();
  EXPECT_EQ(cfgetospeed(&line), B19200);
  // A poll period of 25 tens of milliseconds gives 250 ms, and VTIME counts tenths of a second.
  EXPECT_EQ(line.c_cc[VTIME], 3) << "250 ms, rounded up to tenths";
  EXPECT_EQ(state().portFlags, 0x0101) << "no command writes the flags";
}

TEST_F(PortCommandsTest, SetupWithPollPeriodHundredLeavesOneSecond) {
  EXPECT_EQ(setup(portData(pty_.nameUnderDev(), 100, lineAt(9600))), VPI_DONE);
  // 100 tens of milliseconds are 1000 ms, exactly 10 tenths.
  EXPECT_EQ(openSettings().c_cc[VTIME], 10);
}

// With poll period 0 and baud 0, the stored poll period and all stored settings stay, even an
// unusable byte size, and VTIME 5 comes from the stored 50.
TEST_F(PortCommandsTest, SetupWithPollPeriodAndBaudZeroKeepsBothButTakesTheName) {
  state().pollPeriod = 50;
  state().portSettings = lineAt(4800);
  PortSettings ignored = lineAt(0);
  ignored.byteSize = 3;  // would be refused, were it taken
  EXPECT_EQ(setup(portData(pty_.nameUnderDev(), 0, ignored)), VPI_DONE);

  EXPECT_EQ(state().pollPeriod, 50);
  EXPECT_EQ(state().portSettings.baudRate, 4800);
  EXPECT_EQ(state().portSettings.byteSize, 8);
  EXPECT_EQ(std::string(state().portName), pty_.nameUnderDev());
  EXPECT_EQ(openSpeed(), B4800);
  EXPECT_EQ(openSettings().c_cc[VTIME], 5);
}

TEST_F(PortCommandsTest, SetupNamingTheOpenPortFailsAndKeepsItAsItWas) {
  ASSERT_EQ(setup(portData(pty_.nameUnderDev(), 100, lineAt(9600))), VPI_DONE);
  const PortHandle open = state().portHandle;

  // The same name makes a second open, which the held pseudo-terminal refuses, so the command
  // fails while the new poll period and settings are still stored.
  EXPECT_EQ(setup(portData(pty_.nameUnderDev(), 300, lineAt(38400))), VPI_COMM_FAIL);
  EXPECT_EQ(state().portHandle, open);
  const termios line = openSettings();
  EXPECT_EQ(cfgetospeed(&line), B9600) << "the open port keeps its former settings";
  EXPECT_EQ(line.c_cc[VTIME], 10);
  EXPECT_EQ(state().portSettings.baudRate, 38400) << "stored for the next open";
  EXPECT_EQ(state().pollPeriod, 300);
}

TEST_F(PortCommandsTest, SetupNamingAnotherPortClosesTheOpenOneFirst) {
  PseudoTerminal other;
  ASSERT_EQ(setup(portData(pty_.nameUnderDev(), 100, lineAt(9600))), VPI_DONE);
  EXPECT_TRUE(heldByTheDriver(pty_));

  // other.path() is already an absolute /dev path, so it is used as it stands.
  EXPECT_EQ(setup(portData(other.path(), 100, lineAt(9600))), VPI_DONE);
  EXPECT_FALSE(heldByTheDriver(pty_));
  EXPECT_TRUE(heldByTheDriver(other));
  EXPECT_EQ(std::string(state().portName), other.path());
}

TEST_F(PortCommandsTest, SetupOfAPortThatCannotOpenStoresItAndLeavesNoPort) {
  ASSERT_EQ(setup(portData(pty_.nameUnderDev(), 100, lineAt(9600))), VPI_DONE);
  state().active = 7;

  // No such device exists under /dev, so the open fails after the former port has been closed; the
  // new name and settings stay stored and active is left untouched.
  EXPECT_EQ(setup(portData("ttyDEDADO9", 200, lineAt(1200))), VPI_COMM_FAIL);
  EXPECT_EQ(state().portHandle, NO_PORT) << "the former port was closed for the new name";
  EXPECT_FALSE(heldByTheDriver(pty_));
  EXPECT_EQ(std::string(state().portName), "ttyDEDADO9");
  EXPECT_EQ(state().portSettings.baudRate, 1200);
  EXPECT_EQ(state().pollPeriod, 200);
  EXPECT_EQ(state().active, 7u);
}

TEST_F(PortCommandsTest, OpenUsesTheStoredPortAndTheOpensReadTimeOut) {
  ASSERT_EQ(setup(portData(pty_.nameUnderDev(), 25, lineAt(2400))), VPI_DONE);
  ASSERT_EQ(run(VPI_PORT_CLOSE), VPI_DONE);
  EXPECT_EQ(state().portHandle, NO_PORT);
  EXPECT_FALSE(heldByTheDriver(pty_));
  state().active = 0;

  EXPECT_EQ(run(VPI_PORT_OPEN), VPI_DONE);
  EXPECT_NE(state().portHandle, NO_PORT);
  EXPECT_EQ(state().active, 1u);
  EXPECT_EQ(openSpeed(), B2400);
  // Open sets VTIME 10 here although the stored poll period of 25 gave setup VTIME 3.
  EXPECT_EQ(openSettings().c_cc[VTIME], 10) << "1000 ms, whatever the poll period";
}

TEST_F(PortCommandsTest, AFailedOpenChangesNothing) {
  ASSERT_EQ(setup(portData(pty_.nameUnderDev(), 100, lineAt(9600))), VPI_DONE);
  const PortHandle open = state().portHandle;
  state().active = 0;

  // The port stays held by the handle from setup, so the open is refused and neither the handle
  // nor active changes.
  EXPECT_EQ(run(VPI_PORT_OPEN), VPI_COMM_FAIL) << "the port is held already";
  EXPECT_EQ(state().portHandle, open);
  EXPECT_EQ(state().active, 0u);
  EXPECT_TRUE(heldByTheDriver(pty_));
}

TEST_F(PortCommandsTest, CloseWithNoPortOpenIsDone) {
  EXPECT_EQ(run(VPI_PORT_CLOSE), VPI_DONE);
  EXPECT_EQ(state().portHandle, NO_PORT);
}

// A second close finds no port open and is still done.
TEST_F(PortCommandsTest, CloseKeepsActive) {
  ASSERT_EQ(setup(portData(pty_.nameUnderDev(), 100, lineAt(9600))), VPI_DONE);
  EXPECT_EQ(run(VPI_PORT_CLOSE), VPI_DONE);
  EXPECT_EQ(state().portHandle, NO_PORT);
  EXPECT_EQ(state().active, 1u);
  EXPECT_EQ(run(VPI_PORT_CLOSE), VPI_DONE);
}

TEST_F(PortCommandsTest, NulOpensBareAndOtherSpellingsOfItFail) {
  EXPECT_EQ(setup(portData("NUL", 100, lineAt(9600))), VPI_DONE);
  const PortHandle first = state().portHandle;
  EXPECT_NE(first, NO_PORT);

  // The same name again opens a second handle; the first is closed, not lost.
  EXPECT_EQ(run(VPI_PORT_OPEN), VPI_DONE);
  EXPECT_NE(state().portHandle, first);
  // F_GETFD failing on the first descriptor shows that it was closed rather than left behind.
  EXPECT_EQ(fcntl(descriptorOf(first), F_GETFD), -1);

  // The different spelling is a different name, so the open port is closed first and the failed
  // open leaves no port.
  EXPECT_EQ(setup(portData("nul", 100, lineAt(9600))), VPI_COMM_FAIL);
  EXPECT_EQ(state().portHandle, NO_PORT);
}

TEST_F(PortCommandsTest, RequestsWithoutBlockOrRecordAreRefused) {
  PortData data = portData("NUL", 100, lineAt(9600));
  // A request without an instance block is rejected for every port command, before its data is
  // looked at.
  for (std::int32_t command : {VPI_PORT_CLOSE, VPI_PORT_OPEN, VPI_PORT_SETUP}) {
    VpiRequest request{nullptr, command, 0, 0, &data};
    EXPECT_EQ(dispatchCommand(&request), VPI_REJECT) << command;
  }
  EXPECT_EQ(run(VPI_PORT_SETUP, nullptr), VPI_REJECT);
  EXPECT_EQ(state().portHandle, NO_PORT);
}

TEST_F(PortCommandsTest, ANameWithoutItsEndIsNotOpened) {
  PortData data = portData("NUL", 100, lineAt(9600));
  std::memset(data.portName, 'N', sizeof data.portName);
  // Twelve bytes with no NUL are refused for opening, yet the field is still copied into the state
  // byte for byte.
  EXPECT_EQ(setup(data), VPI_COMM_FAIL);
  EXPECT_EQ(state().portHandle, NO_PORT);
  EXPECT_EQ(std::memcmp(state().portName, data.portName, sizeof data.portName), 0);
}

}  // namespace
}  // namespace dedado
