// The system's serial line, byte for byte through pseudo-terminals. A pseudo-terminal keeps the
// baud rate but neither data bits nor parity, and sends nothing for a break: those are covered
// by the termios settings tests. The read time-outs here are real waits, each of 100 ms at most.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "pseudo_terminal.h"
#include "serial/serial_line.h"
#include "support/standins.h"

namespace dedado {
namespace {

using test::Bytes;
using test::PseudoTerminal;
using test::waitUntilWaiting;

// Braces zero every other field, so stop code 0 (one stop bit) and parity code 0 (none), both of
// which the termios settings tests show are accepted.
PortSettings line9600() {
  PortSettings s{};
  s.baudRate = 9600;
  s.byteSize = 8;
  return s;
}

// On this platform a port handle is the file descriptor itself, so the tests query it directly
// with fcntl, tcgetattr and ioctl.
int descriptorOf(PortHandle handle) {
  return static_cast<int>(handle);
}

// A failing tcgetattr is reported as a test failure, and the zeroed record is returned.
termios settingsOf(PortHandle handle) {
  termios line{};
  EXPECT_EQ(tcgetattr(descriptorOf(handle), &line), 0);
  return line;
}

// F_GETFD returns -1 only for a descriptor that is not open, which shows whether the driver still
// holds it.
bool isOpen(PortHandle handle) {
  return fcntl(descriptorOf(handle), F_GETFD) != -1;
}

class SerialLineTest : public test::StandinTest {
 protected:
  // Tests that close their port themselves reset handle_ to NO_PORT so it is not closed a second
  // time here.
  void TearDown() override {
    if (handle_ != NO_PORT) line().ComClose(handle_);
    test::StandinTest::TearDown();
  }

  static const SerialLine& line() { return systemLine(); }

  // Opens the pseudo-terminal's device end as the driver's port.
  PortHandle open(const PortSettings& settings = line9600(), std::uint16_t flags = 0) {
    // The handle lands in handle_, so TearDown closes it whatever the test does.
    EXPECT_EQ(line().ComOpen(pty_.path().c_str(), settings, flags, handle_), COM_DONE);
    return handle_;
  }

  PseudoTerminal pty_;
  PortHandle handle_ = NO_PORT;
};

TEST_F(SerialLineTest, OpenSetsTheLineUpWithAReadTimeOutOfOneSecond) {
  PortSettings settings = line9600();
  settings.baudRate = 19200;
  const PortHandle handle = open(settings, 0x0101);
  ASSERT_NE(handle, NO_PORT);
  // Descriptors 0 to 2 are the standard streams, so a port handle must come after them.
  EXPECT_GE(handle, 3);

  const termios held = settingsOf(handle);
  EXPECT_EQ(held.c_cc[VMIN], 0);
  // VMIN 0 with VTIME 10 makes a read return after at most ten tenths, 1 s, even if no byte comes.
  EXPECT_EQ(held.c_cc[VTIME], 10);
  EXPECT_EQ(cfgetospeed(&held), B19200);
  EXPECT_EQ(held.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(held.c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
  // The previous time-out is 10 tenths, that is 1000 ms, that is 100 units of 10 ms.
  EXPECT_EQ(line().ComSetReadTimeout(handle, 100), 100) << "1000 ms before, in units of 10 ms";
}

TEST_F(SerialLineTest, WriteHandsEveryByteToTheFarEnd) {
  const PortHandle handle = open();
  // NUL, CR, LF, XON, XOFF, 0xFF and DEL are the values a cooked terminal would translate or
  // consume.
  const Bytes bytes = {0x00, 0x0D, 0x0A, 0x11, 0x13, 0xFF, 0x7F};
  // Preset to 99 so a write that never stored the count would show.
  std::uint32_t written = 99;
  EXPECT_EQ(line().ComWrite(handle, bytes.data(), 7, &written), COM_DONE);
  EXPECT_EQ(written, 7u);
  EXPECT_EQ(pty_.receive(7), bytes) << "no translation of line ends or flow-control characters";
  // A null count pointer is accepted and the bytes still go out.
  EXPECT_EQ(line().ComWrite(handle, bytes.data(), 7, nullptr), COM_DONE);
  EXPECT_EQ(pty_.receive(7), bytes);
}

TEST_F(SerialLineTest, ReadOfTenBytesArrivingAsFourThenSix) {
  const PortHandle handle = open();
  // 300 units are 3 s; the answer is the 1 s the open set, as 100 units.
  ASSERT_EQ(line().ComSetReadTimeout(handle, 300), 100);  // long enough for a busy machine

  pty_.send({1, 2, 3, 4});
  // Waits until the four bytes are readable, so the read started next finds them at once.
  ASSERT_TRUE(waitUntilWaiting(descriptorOf(handle), 4));
  Bytes buffer(10, 0);
  std::uint32_t got = 99;
  std::int32_t result = -1;
  // ComRead blocks, so it runs on its own thread while this one feeds the remaining six bytes.
  std::thread reader([&] { result = line().ComRead(handle, buffer.data(), 10, &got); });
  // The first read has taken the 4 bytes; the rest comes while the read waits for it.
  const bool firstTaken = waitUntilWaiting(descriptorOf(handle), 0);
  pty_.send({5, 6, 7, 8, 9, 10});
  reader.join();

  EXPECT_TRUE(firstTaken);
  EXPECT_EQ(result, COM_DONE);
  EXPECT_EQ(got, 10u);
  // All ten arrive in one call, so ComRead keeps reading after a short read until the count is
  // filled.
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(SerialLineTest, ReadEndsAtTheTimeOutWithTheBytesThatCame) {
  const PortHandle handle = open();
  // 7 units are 70 ms, rounded up to one tenth, so the read waits 100 ms at most.
  ASSERT_EQ(line().ComSetReadTimeout(handle, 7), 100);  // 70 ms: one tenth of a second

  pty_.send({1, 2, 3, 4});
  ASSERT_TRUE(waitUntilWaiting(descriptorOf(handle), 4));
  Bytes buffer(10, 0);
  std::uint32_t got = 99;
  // Fewer bytes than asked before the time-out is a failure, yet `got` still reports the four that
  // came.
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 10, &got), COM_CALL_FAILED);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SerialLineTest, SetReadTimeoutAnswersThePreviousOneRoundedToTenths) {
  const PortHandle handle = open();
  EXPECT_EQ(line().ComSetReadTimeout(handle, 25), 100);
  EXPECT_EQ(settingsOf(handle).c_cc[VTIME], 3) << "250 ms rounds up to three tenths";
  // Now the previous time-out is 3 tenths, that is 30 units, not the 25 asked for: the rounding
  // shows in the answer.
  EXPECT_EQ(line().ComSetReadTimeout(handle, 25), 30);
  EXPECT_EQ(line().ComSetReadTimeout(handle, 1), 30);
  EXPECT_EQ(settingsOf(handle).c_cc[VTIME], 1);
  // 100000 units are 1,000,000 ms, far above what VTIME can hold, so it is capped.
  EXPECT_EQ(line().ComSetReadTimeout(handle, 100000), 10);
  EXPECT_EQ(settingsOf(handle).c_cc[VTIME], 255) << "25.5 s at most";
  // 255 tenths are 25500 ms, that is 2550 units.
  EXPECT_EQ(line().ComSetReadTimeout(handle, 0), 2550);
  EXPECT_EQ(settingsOf(handle).c_cc[VTIME], 0);
  EXPECT_EQ(settingsOf(handle).c_cc[VMIN], 0) << "a read never waits for a byte count";
}

TEST_F(SerialLineTest, PurgeWithNothingWaitingReadsNothing) {
  const PortHandle handle = open();
  // Purging an empty input queue succeeds and leaves the 1 s time-out in place.
  EXPECT_EQ(line().ComPurge(handle), COM_DONE);
  EXPECT_EQ(settingsOf(handle).c_cc[VTIME], 10);

  pty_.send({7, 8, 9});
  Bytes buffer(3, 0);
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 3, nullptr), COM_DONE);
  EXPECT_EQ(buffer, (Bytes{7, 8, 9}));
}

TEST_F(SerialLineTest, PurgeDropsEveryWaitingByteAndKeepsTheReadTimeOut) {
  const PortHandle handle = open();
  ASSERT_EQ(line().ComSetReadTimeout(handle, 40), 100);
  // The flood of 1000 bytes shows that the purge drops everything, not just one read's worth.
  pty_.send(Bytes(1000, 0x55));
  ASSERT_TRUE(waitUntilWaiting(descriptorOf(handle), 1000));

  EXPECT_EQ(line().ComPurge(handle), COM_DONE);
  EXPECT_TRUE(waitUntilWaiting(descriptorOf(handle), 0));
  // 40 units are 400 ms, that is 4 tenths, and the purge leaves them unchanged.
  EXPECT_EQ(settingsOf(handle).c_cc[VTIME], 4);

  pty_.send({1});
  Bytes buffer(1, 0);
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 1, nullptr), COM_DONE);
  EXPECT_EQ(buffer, Bytes{1}) << "what comes after the purge is read";
}

TEST_F(SerialLineTest, BreakHoldsTheLineForItsDurationOnTheTestClock) {
  const PortHandle handle = open();
  // Both pauses go to the test clock that pauseDurations records, so nothing waits for real.
  EXPECT_EQ(line().ComBreak(250, handle), COM_DONE);
  EXPECT_EQ(SerialLine::ComSleep(40), COM_DONE);
  EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{250, 40}));
}

TEST_F(SerialLineTest, AVanishedFarEndFailsWritesAndReads) {
  const PortHandle handle = open();
  // Closing the master end makes later I/O on the device end fail.
  pty_.hangUp();

  const Bytes bytes = {1, 2, 3};
  std::uint32_t written = 99;
  EXPECT_EQ(line().ComWrite(handle, bytes.data(), 3, &written), COM_CALL_FAILED);
  EXPECT_EQ(written, 99u) << "a failed write leaves the count alone";
  Bytes buffer(3, 0);
  std::uint32_t got = 99;
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 3, &got), COM_CALL_FAILED);
  // A failed read, unlike a failed write, sets its count, here to 0.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(line().ComClose(handle), COM_DONE);
  // The port is closed already, so TearDown must not close it again.
  handle_ = NO_PORT;
}

TEST_F(SerialLineTest, APortIsOpenedOnceUntilItIsClosed) {
  const PortHandle first = open();
  PortHandle second = NO_PORT;
  // A second open of a port still held is refused and leaves its handle untouched.
  EXPECT_EQ(line().ComOpen(pty_.path().c_str(), line9600(), 0, second), COM_OPEN_FAILED);
  EXPECT_EQ(second, NO_PORT);
  EXPECT_TRUE(isOpen(first));
  // The refused open did not change the settings of the first port either.
  EXPECT_EQ(settingsOf(first).c_cc[VTIME], 10);

  EXPECT_EQ(line().ComClose(first), COM_DONE);
  EXPECT_FALSE(isOpen(first));
  // The new handle goes into handle_, so TearDown closes it.
  EXPECT_EQ(line().ComOpen(pty_.path().c_str(), line9600(), 0, handle_), COM_DONE)
      << "closing gives the port up";
}

TEST_F(SerialLineTest, ANameThatNamesNoDeviceFailsToOpen) {
  // A missing path, a bare name, an empty name and a directory must each fail with the handle left
  // as NO_PORT.
  for (const char* name : {"/dev/dedado-no-such-port", "ttyDEDADO9", "", "/"}) {
    PortHandle handle = NO_PORT;
    EXPECT_EQ(line().ComOpen(name, line9600(), 0, handle), COM_OPEN_FAILED) << name;
    EXPECT_EQ(handle, NO_PORT);
  }
}

TEST_F(SerialLineTest, ASetupTheLineRefusesLeavesNoPortOpen) {
  PortSettings settings = line9600();
  // 14400 has no termios rate, so the setup is refused after the device opened.
  settings.baudRate = 14400;
  PortHandle handle = NO_PORT;
  EXPECT_EQ(line().ComOpen(pty_.path().c_str(), settings, 0, handle), COM_SETTINGS_REFUSED);
  EXPECT_EQ(handle, NO_PORT);
  EXPECT_EQ(line().ComOpen(pty_.path().c_str(), line9600(), 0, handle_), COM_DONE)
      << "the refused open held nothing";
}

// "NUL" opens the null device bare, any number of times; another spelling of it is set up like
// any port, and the null device has no line settings to read.
TEST_F(SerialLineTest, NulOpensTheNullDeviceWithoutSetupAndOtherSpellingsFail) {
  PortHandle first = NO_PORT;
  PortHandle second = NO_PORT;
  EXPECT_EQ(line().ComOpen("NUL", line9600(), 0, first), COM_DONE);
  EXPECT_EQ(line().ComOpen("NUL", line9600(), 0, second), COM_DONE);
  // Each open of "NUL" gets its own descriptor.
  EXPECT_NE(first, second);
  const Bytes bytes = {1, 2};
  EXPECT_EQ(line().ComWrite(first, bytes.data(), 2, nullptr), COM_DONE);
  // The answer is 0, since there is no previous time-out to report.
  EXPECT_EQ(line().ComSetReadTimeout(first, 100), 0) << "no time-outs to read";
  EXPECT_EQ(line().ComClose(first), COM_DONE);
  EXPECT_EQ(line().ComClose(second), COM_DONE);

  for (const char* name : {"nul", "Nul"}) {
    PortHandle handle = NO_PORT;
    EXPECT_EQ(line().ComOpen(name, line9600(), 0, handle), COM_SETTINGS_UNREADABLE) << name;
    EXPECT_EQ(handle, NO_PORT);
  }
}

TEST_F(SerialLineTest, APortIsNeverDescriptorZeroEvenWithoutStandardInput) {
  // Standard input is saved and descriptor 0 closed, so the lowest free descriptor, the one the
  // system hands out next, is 0.
  const int savedInput = dup(0);
  ASSERT_GE(savedInput, 0);
  ::close(0);
  PortHandle handle = NO_PORT;
  const std::int32_t result = line().ComOpen("NUL", line9600(), 0, handle);
  const bool zeroFree = fcntl(0, F_GETFD) == -1;
  // Standard input is restored before any check, so a failed expectation cannot leave the process
  // without it.
  dup2(savedInput, 0);
  ::close(savedInput);

  EXPECT_EQ(result, COM_DONE);
  EXPECT_GE(handle, 3);
  EXPECT_TRUE(zeroFree) << "the descriptor the system gave first was not kept";
  line().ComClose(handle);
}

TEST_F(SerialLineTest, ClosingAHandleThatIsNotOpenFails) {
  const PortHandle handle = open();
  EXPECT_EQ(line().ComClose(handle), COM_DONE);
  // A handle already closed is not open any more, so closing it again fails.
  EXPECT_EQ(line().ComClose(handle), COM_CALL_FAILED);
  handle_ = NO_PORT;
}

}  // namespace
}  // namespace dedado
