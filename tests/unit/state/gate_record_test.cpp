/*
 * Checks the 12-byte gate record codec against one fixed record. Encoding a slot gives its packed
 * little-endian bytes, and decoding those bytes gives the slot back. A prefix of the record
 * overwrites only the fields, or bytes of a field, that it covers. A logical state sits in the
 * upper 16 bits of a gate value.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "state/gate_slot.h"
#include "support/gate_slots.h"

namespace dedado {
namespace {

// rtuAddress 0x0107, status 2, msd 0x2A03, dbVersion 0x0002, value bytes 11 22 33 44, flags 0x95
const std::array<std::uint8_t, 12> RECORD = {0x07, 0x01, 0x02, 0x03, 0x2A, 0x02,
                                             0x00, 0x11, 0x22, 0x33, 0x44, 0x95};
// SLOT is RECORD decoded field by field, so the first two tests check the codec in both directions
// on one pair.
const GateSlot SLOT = {.value = 0x44332211,
                       .rtuAddress = 0x0107,
                       .msd = 0x2A03,
                       .dbVersion = 0x0002,
                       .status = 2,
                       .flags = 0x95};

TEST(GateRecord, EncodesThePackedLittleEndianLayout) {
  std::array<std::uint8_t, 12> bytes{};
  encodeGateRecord(SLOT, bytes);
  EXPECT_EQ(bytes, RECORD);
}

TEST(GateRecord, DecodesAWholeRecord) {
  GateSlot slot{};
  decodeGateRecord(RECORD, slot);
  EXPECT_EQ(slot, SLOT);
}

// A record cut short by the end of the file replaces only the bytes it holds: 6 bytes give the
// address, the status, the MSD and the low byte of the version.
TEST(GateRecord, ACutRecordReplacesOnlyItsFirstBytes) {
  // The version's two bytes differ, 0xAB high and 0xCD low, so a cut that ends inside the field
  // shows which byte it replaced: at 6 bytes only the low byte becomes 0x02, giving 0xAB02.
  const GateSlot reset = {.value = 0,
                          .rtuAddress = 0,
                          .msd = 0,
                          .dbVersion = 0xAB00 | 0xCD,
                          .status = GATE_PENDING,
                          .flags = 0};
  struct Case {
    std::size_t length;
    GateSlot expected;
  };
  const Case cases[] = {
      {0, reset},
      {1,
       {.value = 0,
        .rtuAddress = 0x0007,
        .msd = 0,
        .dbVersion = 0xABCD,
        .status = GATE_PENDING,
        .flags = 0}},
      {3,
       {.value = 0, .rtuAddress = 0x0107, .msd = 0, .dbVersion = 0xABCD, .status = 2, .flags = 0}},
      {6,
       {.value = 0,
        .rtuAddress = 0x0107,
        .msd = 0x2A03,
        .dbVersion = 0xAB02,
        .status = 2,
        .flags = 0}},
      {9,
       {.value = 0x00002211,
        .rtuAddress = 0x0107,
        .msd = 0x2A03,
        .dbVersion = 0x0002,
        .status = 2,
        .flags = 0}},
      {11,
       {.value = 0x44332211,
        .rtuAddress = 0x0107,
        .msd = 0x2A03,
        .dbVersion = 0x0002,
        .status = 2,
        .flags = 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // Each case starts from reset, so any field the prefix does not reach keeps reset's value:
    // flags stays 0 even at 11 bytes, because the flags byte is the twelfth.
    GateSlot slot = reset;
    // first(c.length) views the leading bytes of RECORD; length 0 passes an empty record, and the
    // slot must stay unchanged.
    decodeGateRecord(std::span(RECORD).first(c.length), slot);
    EXPECT_EQ(slot, c.expected);
  }
}

TEST(GateRecord, LogicalStatesLiveInTheUpperHalf) {
  // withLogical keeps the low half 0x2211, drops 0x4433 and puts the state 1 in the upper half;
  // logicalOf reads that half back.
  EXPECT_EQ(withLogical(0x44332211, 1), 0x00012211u);
  EXPECT_EQ(logicalOf(0x00012211), 1);
}

}  // namespace
}  // namespace dedado
