// The Windows serial line, byte for byte, under Wine through a pseudo-terminal that Wine maps to
// a COM port. tests/wine/serial-under-wine makes the pseudo-terminal, maps it, plays the far end
// and names the port in DEDADO_TEST_COM_PORT; without that variable every test here is skipped.
//
// The far end (tests/wine/serial_peer.py) answers one-byte requests, so every byte that reaches
// the line here was asked for:
//   'W' and the 256 byte values in order: it answers them in reverse order if every byte came
//       exactly, and nothing otherwise;
//   'T': it answers 1 2 3 4;
//   'P': it answers PEER_FLOOD bytes of 0x55.
// A pseudo-terminal carries no break and no modem lines, and Wine lets a second exclusive open
// of a port succeed: the DTR and RTS lines the open asks for are checked on the control block
// itself (comm_state_test.cpp); break and exclusive use are not seen from here.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "outside/windows_api.h"
#include "serial/serial_line.h"

namespace dedado {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t PEER_FLOOD = 600;  // more than one block of the purge's reads
// A COM name no prefix maps: Wine numbers the ports it finds from COM1 up.
constexpr const char* UNMAPPED_PORT = "COM250";

std::string mappedPort() {
  const char* name = std::getenv("DEDADO_TEST_COM_PORT");
  return name == nullptr ? std::string() : std::string(name);
}

PortSettings line19200() {
  PortSettings s{};
  s.baudRate = 19200;
  s.byteSize = 8;
  s.stopBits = ONESTOPBIT;
  s.parity = NOPARITY;
  return s;
}

HANDLE handleOf(PortHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Waits until exactly `count` received bytes wait unread at the port; false after 5 s. Wine
// hands the pseudo-terminal's bytes to the port a little after the far end sent them.
bool waitUntilWaiting(PortHandle handle, std::uint32_t count) {
  for (int tries = 0; tries < 500; ++tries) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handleOf(handle), &errors, &status)) return false;
    if (status.cbInQue == count) return true;
    Sleep(10);
  }
  return false;
}

class Win32LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = mappedPort();
    if (port_.empty()) GTEST_SKIP() << "DEDADO_TEST_COM_PORT names no port mapped for the test";
  }

  void TearDown() override {
    if (handle_ != NO_PORT) line().ComClose(handle_);
  }

  static const SerialLine& line() { return systemLine(); }

  PortHandle open() {
    EXPECT_EQ(line().ComOpen(port_.c_str(), line19200(), 0, handle_), COM_DONE) << port_;
    return handle_;
  }

  void request(std::uint8_t what) {
    std::uint32_t written = 0;
    ASSERT_EQ(line().ComWrite(handle_, &what, 1, &written), COM_DONE);
    ASSERT_EQ(written, 1u);
  }

  std::string port_;
  PortHandle handle_ = NO_PORT;
};

TEST_F(Win32LineTest, OpenSetsUpTheLineAndAReadTimeOutOfOneSecond) {
  const PortHandle handle = open();
  ASSERT_NE(handle, NO_PORT);

  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  ASSERT_TRUE(GetCommState(handleOf(handle), &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_FALSE(dcb.fOutX) << "no XON/XOFF flow control: 0x11 and 0x13 are data";
  EXPECT_FALSE(dcb.fInX);

  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(handleOf(handle), &timeouts));
  EXPECT_EQ(timeouts.ReadIntervalTimeout, 0u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 1000u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 0u);
  EXPECT_EQ(line().ComSetReadTimeout(handle, 25), 100) << "1000 ms before, in units of 10 ms";
  ASSERT_TRUE(GetCommTimeouts(handleOf(handle), &timeouts));
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 250u);
}

// Every byte value, both ways: no translation of line ends, no flow-control or signal characters
// taken out of the stream.
TEST_F(Win32LineTest, EveryByteValueCrossesTheLineBothWays) {
  const PortHandle handle = open();
  Bytes sent(257);
  sent[0] = 'W';
  std::iota(sent.begin() + 1, sent.end(), std::uint8_t{0});
  std::uint32_t written = 0;
  ASSERT_EQ(line().ComWrite(handle, sent.data(), 257, &written), COM_DONE);
  EXPECT_EQ(written, 257u);

  Bytes got(256, 0);
  std::uint32_t count = 0;
  EXPECT_EQ(line().ComRead(handle, got.data(), 256, &count), COM_DONE)
      << "the far end answers only when the 256 values came in order";
  EXPECT_EQ(count, 256u);
  const Bytes expected(sent.rbegin(), sent.rend() - 1);
  EXPECT_EQ(got, expected);
}

TEST_F(Win32LineTest, ReadEndsAtTheTimeOutWithTheBytesThatCame) {
  const PortHandle handle = open();
  ASSERT_EQ(line().ComSetReadTimeout(handle, 20), 100);
  request('T');
  ASSERT_TRUE(waitUntilWaiting(handle, 4));

  Bytes buffer(10, 0);
  std::uint32_t got = 99;
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 10, &got), COM_CALL_FAILED);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));

  got = 99;
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 1, &got), COM_CALL_FAILED)
      << "nothing more comes: the read gives up after its time-out";
  EXPECT_EQ(got, 0u);
}

TEST_F(Win32LineTest, PurgeDropsEveryWaitingByteAndKeepsTheReadTimeOut) {
  const PortHandle handle = open();
  request('P');
  ASSERT_TRUE(waitUntilWaiting(handle, PEER_FLOOD));

  EXPECT_EQ(line().ComPurge(handle), COM_DONE);
  EXPECT_TRUE(waitUntilWaiting(handle, 0));
  EXPECT_EQ(line().ComSetReadTimeout(handle, 100), 100) << "the purge's short time-out undone";

  request('T');
  Bytes buffer(4, 0);
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 4, nullptr), COM_DONE);
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4})) << "nothing of the flood left before the answer";
}

TEST_F(Win32LineTest, ClosedPortOpensAgain) {
  PortHandle first = NO_PORT;
  ASSERT_EQ(line().ComOpen(port_.c_str(), line19200(), 0, first), COM_DONE);
  EXPECT_EQ(line().ComClose(first), COM_DONE);
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  EXPECT_FALSE(GetCommState(handleOf(first), &dcb)) << "the handle is gone";

  const PortHandle handle = open();
  ASSERT_NE(handle, NO_PORT);
  request('T');
  Bytes buffer(4, 0);
  EXPECT_EQ(line().ComRead(handle, buffer.data(), 4, nullptr), COM_DONE);
  EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
}

TEST_F(Win32LineTest, PortWithNoMappingFailsToOpenAndLeavesTheHandle) {
  PortHandle handle = NO_PORT;
  EXPECT_EQ(line().ComOpen(UNMAPPED_PORT, line19200(), 0, handle), COM_OPEN_FAILED);
  EXPECT_EQ(handle, NO_PORT);
}

}  // namespace
}  // namespace dedado
