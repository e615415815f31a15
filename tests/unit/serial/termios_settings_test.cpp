/*
 * Checks lineSetupFor, which turns a PortSettings record and a flags word into a termios record,
 * an accepted mark and DTR and RTS choices. Rates, data bits, stop-bit codes and parity codes are
 * each swept over their whole range: each must be accepted exactly for the listed values and
 * mapped to the matching termios bits. Every call starts from busyRecord, so a setting passes only
 * if lineSetupFor sets or clears its own bits. Other cases check the raw mode, which modem lines
 * are raised, and how readTimeoutTenths rounds.
 */
#include "serial/termios_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace dedado {
namespace {

// Defaults are stop code 0 and parity code 0, which every sweep below accepts.
PortSettings settings(std::uint16_t baud, std::uint8_t byteSize = 8, std::uint8_t stopBits = 0,
                      std::uint8_t parity = 0) {
  PortSettings s{};
  s.baudRate = baud;
  s.byteSize = byteSize;
  s.stopBits = stopBits;
  s.parity = parity;
  return s;
}

// A record as a port might hold it: every mode bit set, the control characters numbered, and
// the read time-out fields as the open set them.
termios busyRecord() {
  termios record{};
  record.c_iflag = ~tcflag_t{0};
  record.c_oflag = ~tcflag_t{0};
  record.c_lflag = ~tcflag_t{0};
  record.c_cflag = ~tcflag_t{0};
  // Each control character gets its own value, so the later memcmp catches any slot that
  // lineSetupFor overwrote.
  for (std::size_t i = 0; i < NCCS; ++i) record.c_cc[i] = static_cast<cc_t>(0x40 + i);
  record.c_cc[VMIN] = 0;
  record.c_cc[VTIME] = 10;
  return record;
}

TEST(TermiosSettings, TakesExactlyTheTermiosRatesThatSixteenBitsCanName) {
  // The sixteen termios rates up to 57600; each higher termios rate needs more than 16 bits.
  const std::map<std::uint32_t, speed_t> rates = {
      {50, B50},     {75, B75},       {110, B110},     {134, B134},    {150, B150},   {200, B200},
      {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},  {2400, B2400}, {4800, B4800},
      {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}};
  std::size_t accepted = 0;
  // Covers all 65536 values; ASSERT stops at the first mismatch instead of reporting thousands.
  for (std::uint32_t baud = 0; baud <= 0xFFFF; ++baud) {
    const LineSetup setup =
        lineSetupFor(busyRecord(), settings(static_cast<std::uint16_t>(baud)), 0);
    const auto rate = rates.find(baud);
    ASSERT_EQ(setup.accepted, rate != rates.end()) << baud;
    if (!setup.accepted) continue;
    ++accepted;
    EXPECT_EQ(cfgetispeed(&setup.settings), rate->second) << baud;
    EXPECT_EQ(cfgetospeed(&setup.settings), rate->second) << baud;
  }
  // Counting accepted rates confirms that each listed rate was actually reached.
  EXPECT_EQ(accepted, rates.size());
  EXPECT_FALSE(lineSetupFor(busyRecord(), settings(14400), 0).accepted) << "a Windows-only rate";
  EXPECT_FALSE(lineSetupFor(busyRecord(), settings(56000), 0).accepted) << "a Windows-only rate";
}

TEST(TermiosSettings, DataBitsFiveToEight) {
  // Only 5 to 8 are accepted, each mapped to its CSn size; the other 252 byte values are refused.
  const std::map<std::uint8_t, tcflag_t> sizes = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};
  for (unsigned bits = 0; bits <= 0xFF; ++bits) {
    const auto byteSize = static_cast<std::uint8_t>(bits);
    const LineSetup setup = lineSetupFor(busyRecord(), settings(9600, byteSize), 0);
    const auto size = sizes.find(byteSize);
    ASSERT_EQ(setup.accepted, size != sizes.end()) << bits;
    if (setup.accepted) {
      EXPECT_EQ(setup.settings.c_cflag & CSIZE, size->second) << bits;
    }
  }
}

// One and a half stop bits exist only with 5 data bits, two only with more: the UART makes
// CSTOPB into one or the other by the character size.
TEST(TermiosSettings, StopBitsByTheirCodeAndTheCharacterSize) {
  for (std::uint8_t byteSize = 5; byteSize <= 8; ++byteSize) {
    for (unsigned code = 0; code <= 0xFF; ++code) {
      const auto stopBits = static_cast<std::uint8_t>(code);
      const LineSetup setup = lineSetupFor(busyRecord(), settings(9600, byteSize, stopBits), 0);
      // Code 0 is always accepted; code 1 only with 5 data bits, and code 2 only with 6 to 8, so 5
      // data bits with code 2 is refused.
      const bool expected =
          code == 0 || (code == 1 && byteSize == 5) || (code == 2 && byteSize > 5);
      ASSERT_EQ(setup.accepted, expected) << int{byteSize} << " data bits, stop code " << code;
      if (setup.accepted) {
        // Codes 1 and 2 both set CSTOPB, and code 0 clears it even though busyRecord had it set.
        EXPECT_EQ((setup.settings.c_cflag & CSTOPB) != 0, code != 0) << code;
      }
    }
  }
}

TEST(TermiosSettings, ParityNoneOddEvenMarkSpace) {
  // Codes 0 to 4 map to none, odd, even, mark (CMSPAR with PARODD) and space (CMSPAR); codes 5 and
  // up are refused.
  const std::map<std::uint8_t, tcflag_t> parities = {{0, 0},
                                                     {1, PARENB | PARODD},
                                                     {2, PARENB},
                                                     {3, PARENB | CMSPAR | PARODD},
                                                     {4, PARENB | CMSPAR}};
  for (unsigned code = 0; code <= 0xFF; ++code) {
    const auto parity = static_cast<std::uint8_t>(code);
    const LineSetup setup = lineSetupFor(busyRecord(), settings(9600, 8, 0, parity), 0);
    const auto expected = parities.find(parity);
    ASSERT_EQ(setup.accepted, expected != parities.end()) << code;
    if (setup.accepted) {
      EXPECT_EQ(setup.settings.c_cflag & (PARENB | PARODD | CMSPAR), expected->second) << code;
    }
  }
}

TEST(TermiosSettings, RawBinaryWithTheReceiverOnAndNoFlowControl) {
  const termios before = busyRecord();
  // Even parity is switched on here, which is when the parity-error input flags would matter.
  const LineSetup setup = lineSetupFor(before, settings(19200, 7, 0, 2), 0);
  ASSERT_TRUE(setup.accepted);
  const termios& line = setup.settings;

  // A byte with a parity error reaches the reader as it came: not dropped (IGNPAR), not marked
  // (PARMRK), not replaced by 0 (INPCK alone would do that on Linux).
  for (tcflag_t bit : std::initializer_list<tcflag_t>{INPCK, IGNPAR, PARMRK, ISTRIP, IXON, IXOFF,
                                                      IXANY, ICRNL, INLCR, IGNCR, BRKINT, IGNBRK}) {
    EXPECT_EQ(line.c_iflag & bit, 0u) << std::hex << bit;
  }
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  for (tcflag_t bit : std::initializer_list<tcflag_t>{ICANON, ECHO, ECHONL, ISIG, IEXTEN}) {
    EXPECT_EQ(line.c_lflag & bit, 0u) << std::hex << bit;
  }
  EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), tcflag_t{CREAD | CLOCAL});
  // busyRecord had HUPCL set, so it must still be set.
  EXPECT_EQ(line.c_cflag & HUPCL, before.c_cflag & HUPCL) << "what the port held stays";

  // The read time-out the open set, and every control character, are kept.
  EXPECT_EQ(line.c_cc[VMIN], 0);
  EXPECT_EQ(line.c_cc[VTIME], 10);
  // Compares the whole c_cc array, not just VMIN and VTIME.
  EXPECT_EQ(std::memcmp(line.c_cc, before.c_cc, sizeof line.c_cc), 0);
}

TEST(TermiosSettings, ARefusedSetupRaisesNoLine) {
  // A refused rate with every flag bit set must still raise neither line.
  const LineSetup setup = lineSetupFor(busyRecord(), settings(14400), 0xFFFF);
  EXPECT_FALSE(setup.accepted);
  EXPECT_FALSE(setup.raiseDtr);
  EXPECT_FALSE(setup.raiseRts);
}

// Handshake and toggle have no termios equal: the line is raised, as "enabled" does.
TEST(TermiosSettings, DtrAndRtsAreRaisedUnlessDisabled) {
  struct Case {
    std::uint16_t flags;
    bool dtr;
    bool rts;
  };
  // As the cases show, 0x0101 and 0x8000 raise only DTR, 0x0202, 0x1000 and 0x2000 raise only RTS,
  // and 0 and 0x4CFC raise neither.
  for (const Case& c :
       {Case{0x0000, false, false}, Case{0x0101, true, false}, Case{0x8000, true, false},
        Case{0x0202, false, true}, Case{0x1000, false, true}, Case{0x2000, false, true},
        Case{0x4CFC, false, false}}) {
    const LineSetup setup = lineSetupFor(busyRecord(), settings(9600), c.flags);
    ASSERT_TRUE(setup.accepted);
    EXPECT_EQ(setup.raiseDtr, c.dtr) << std::hex << c.flags;
    EXPECT_EQ(setup.raiseRts, c.rts) << std::hex << c.flags;
  }
}

TEST(TermiosSettings, ReadTimeOutInTenthsRoundedUpAndBounded) {
  struct Case {
    std::uint32_t milliseconds;
    cc_t tenths;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 1}, Case{10, 1}, Case{90, 1}, Case{100, 1}, Case{101, 2}, Case{250, 3},
        Case{1000, 10}, Case{25500, 255}, Case{25501, 255}, Case{UINT32_MAX, 255}}) {
    EXPECT_EQ(readTimeoutTenths(c.milliseconds), c.tenths) << c.milliseconds;
  }
}

}  // namespace
}  // namespace dedado
