// The device control block the Windows line hands SetCommState, built without a port: a
// pseudo-terminal under Wine carries no DTR or RTS line to see them by.

#include <gtest/gtest.h>

#include <cstring>

#include "serial/comm_state.h"

namespace dedado {
namespace {

PortSettings settings9600Even() {
  PortSettings s{};
  s.baudRate = 9600;
  s.byteSize = 7;
  s.stopBits = TWOSTOPBITS;
  s.parity = EVENPARITY;
  return s;
}

// What the port held: every bit set, then every bit clear, so that a field the set-up forgets
// shows either way.
constexpr unsigned char HELD_FILLS[] = {0xFF, 0x00};

DCB heldBlock(unsigned char fill) {
  DCB dcb;
  std::memset(&dcb, fill, sizeof(dcb));
  return dcb;
}

TEST(CommStateTest, SetsTheLineAndKeepsWhatItDoesNotName) {
  for (const unsigned char fill : HELD_FILLS) {
    SCOPED_TRACE(fill);
    const DCB held = heldBlock(fill);
    DCB dcb = held;
    setUpLine(dcb, settings9600Even(), 0);

    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fErrorChar, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(dcb.ErrorChar, COMM_ERROR_CHARACTER);

    EXPECT_EQ(dcb.DCBlength, held.DCBlength);
    EXPECT_EQ(dcb.fTXContinueOnXoff, held.fTXContinueOnXoff);
    EXPECT_EQ(dcb.XonLim, held.XonLim);
    EXPECT_EQ(dcb.XoffLim, held.XoffLim);
    EXPECT_EQ(dcb.XonChar, held.XonChar);
    EXPECT_EQ(dcb.XoffChar, held.XoffChar);
    EXPECT_EQ(dcb.EofChar, held.EofChar);
    EXPECT_EQ(dcb.EvtChar, held.EvtChar);
  }
}

TEST(CommStateTest, PortFlagsDriveTheDtrAndRtsLines) {
  struct Case {
    std::uint16_t flags;
    DWORD dtr;
    DWORD rts;
  };
  const Case cases[] = {
      {0x0000, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE},
      {0x0101, DTR_CONTROL_ENABLE, RTS_CONTROL_DISABLE},
      {0x8000, DTR_CONTROL_HANDSHAKE, RTS_CONTROL_DISABLE},
      {0x0202, DTR_CONTROL_DISABLE, RTS_CONTROL_ENABLE},
      {0x1000, DTR_CONTROL_DISABLE, RTS_CONTROL_HANDSHAKE},
      {0x2000, DTR_CONTROL_DISABLE, RTS_CONTROL_TOGGLE},
      {0x8000 | 0x2000 | 0x0001, DTR_CONTROL_ENABLE, RTS_CONTROL_TOGGLE},
  };
  for (const Case& c : cases) {
    for (const unsigned char fill : HELD_FILLS) {
      DCB dcb = heldBlock(fill);
      setUpLine(dcb, settings9600Even(), c.flags);
      EXPECT_EQ(dcb.fDtrControl, c.dtr) << std::hex << c.flags << " over " << int{fill};
      EXPECT_EQ(dcb.fRtsControl, c.rts) << std::hex << c.flags << " over " << int{fill};
    }
  }
}

}  // namespace
}  // namespace dedado
