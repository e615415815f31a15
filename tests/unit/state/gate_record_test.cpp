#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "state/gate_slot.h"

namespace dedado {
namespace {

// rtuAddress 0x0107, status 2, msd 0x2A03, dbVersion 0x0002, value bytes 11 22 33 44, flags 0x95
const std::array<std::uint8_t, 12> RECORD = {0x07, 0x01, 0x02, 0x03, 0x2A, 0x02,
                                             0x00, 0x11, 0x22, 0x33, 0x44, 0x95};
const GateSlot SLOT = {0x44332211, 0x0107, 0x2A03, 0x0002, 2, 0x95};

TEST(GateRecord, EncodesThePackedLittleEndianLayout) {
  std::array<std::uint8_t, 12> bytes{};
  encodeGateRecord(SLOT, bytes);
  EXPECT_EQ(bytes, RECORD);
}

TEST(GateRecord, DecodesAWholeRecord) {
  GateSlot slot{};
  decodeGateRecord(RECORD, slot);
  EXPECT_EQ(slot.rtuAddress, SLOT.rtuAddress);
  EXPECT_EQ(slot.status, SLOT.status);
  EXPECT_EQ(slot.msd, SLOT.msd);
  EXPECT_EQ(slot.dbVersion, SLOT.dbVersion);
  EXPECT_EQ(slot.value, SLOT.value);
  EXPECT_EQ(slot.flags, SLOT.flags);
}

// A record cut short by the end of the file replaces only the bytes it holds: 6 bytes give the
// address, the status, the MSD and the low byte of the version.
TEST(GateRecord, ACutRecordReplacesOnlyItsFirstBytes) {
  const GateSlot reset = {0, 0, 0, 0xAB00 | 0xCD, GATE_PENDING, 0};
  struct Case {
    std::size_t length;
    GateSlot expected;
  };
  const Case cases[] = {
      {0, reset},
      {1, {0, 0x0007, 0, 0xABCD, GATE_PENDING, 0}},
      {3, {0, 0x0107, 0, 0xABCD, 2, 0}},
      {6, {0, 0x0107, 0x2A03, 0xAB02, 2, 0}},
      {9, {0x00002211, 0x0107, 0x2A03, 0x0002, 2, 0}},
      {11, {0x44332211, 0x0107, 0x2A03, 0x0002, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    GateSlot slot = reset;
    decodeGateRecord(std::span(RECORD).first(c.length), slot);
    EXPECT_EQ(slot.rtuAddress, c.expected.rtuAddress);
    EXPECT_EQ(slot.status, c.expected.status);
    EXPECT_EQ(slot.msd, c.expected.msd);
    EXPECT_EQ(slot.dbVersion, c.expected.dbVersion);
    EXPECT_EQ(slot.value, c.expected.value);
    EXPECT_EQ(slot.flags, c.expected.flags);
  }
}

TEST(GateRecord, LogicalStatesLiveInTheUpperHalf) {
  EXPECT_EQ(withLogical(0x44332211, 1), 0x00012211u);
  EXPECT_EQ(logicalOf(0x00012211), 1);
}

}  // namespace
}  // namespace dedado
