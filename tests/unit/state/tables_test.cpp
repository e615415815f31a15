/*
 * Checks the driver's gate and RTU tables on a state held in a test instance block. Each test
 * starts from freshly reset tables. The tests cover the reset values, RTU registration with its
 * fixed-size name and the refusal at a full table, and the upward walk over one RTU's gates. They
 * also cover the once-per-start RBE mark and gate lookup by RTU, MSD and database version. Several
 * check that the free marker, unbound gates and unlearnt MSDs never match a query.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "state/tables.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

class TablesTest : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    resetTables(state());
  }
  VpiState& state() { return block_.state(); }
  GateSlot& gate(std::size_t id) { return state().gates[id]; }
  // Builds the string from all RTU_NAME_SIZE bytes, so padding NULs are compared too and no
  // terminator is assumed.
  std::string storedName(std::size_t slot) { return {state().rtus[slot].name, RTU_NAME_SIZE}; }

  test::InstanceBlock block_;
};

TEST_F(TablesTest, ResetLeavesEveryGatePendingAndEveryRtuSlotFree) {
  // Gate 5 and an RTU are dirtied first, so the checks see reset clearing written values and not
  // just initial zeroes.
  gate(5) = {.value = 0xDEADBEEF,
             .rtuAddress = 7,
             .msd = 9,
             .dbVersion = 3,
             .status = GATE_OK,
             .flags = 0x13};
  registerRtu(state(), 7, "RTU1:A.B.C");
  resetTables(state());
  for (const auto& g : state().gates) {
    ASSERT_EQ(g.rtuAddress, 0);
    ASSERT_EQ(g.status, GATE_PENDING);
    // OR-ing the three fields asserts that all of them are zero in one check.
    ASSERT_EQ(g.msd | g.dbVersion | g.flags, 0);
    ASSERT_EQ(g.value, 0u);
  }
  for (const auto& r : state().rtus) {
    ASSERT_EQ(r.rtuAddress, RTU_FREE);
    ASSERT_EQ(std::string(r.name, RTU_NAME_SIZE), std::string(5, '\0'));
    ASSERT_EQ(r.rbeInitSent, 0);
  }
}

TEST_F(TablesTest, RegisterRtuKeepsTheFirstTextAndNulFillsShortOnes) {
  registerRtu(state(), 7, "RTU1:A.B.C");
  // A second registration of address 7 is ignored: it neither renames slot 0 nor takes a slot,
  // which is why address 11 lands in slot 2.
  registerRtu(state(), 7, "OTHER:X.Y.Z");
  registerRtu(state(), 9, "R12");
  // Longer texts are cut to their first RTU_NAME_SIZE bytes: "LONGNAME:A.B.C" is stored as
  // "LONGN".
  registerRtu(state(), 11, "LONGNAME:A.B.C");

  EXPECT_EQ(state().rtus[0].rtuAddress, 7);
  EXPECT_EQ(storedName(0), "RTU1:");
  EXPECT_EQ(state().rtus[1].rtuAddress, 9);
  EXPECT_EQ(storedName(1), std::string("R12\0\0", 5));
  EXPECT_EQ(storedName(2), "LONGN");
  EXPECT_EQ(state().rtus[3].rtuAddress, RTU_FREE);
}

TEST_F(TablesTest, RegisterRtuNeverRecordsTheFreeMarkerAndStopsAtAFullTable) {
  // Slot 0 still holding RTU_FREE shows the marker was not recorded; addresses 1 to RTU_TABLE_SIZE
  // then fill slots 0 to 255 in order, so slot 255 holds 256.
  registerRtu(state(), RTU_FREE, "X:A.B.C");
  EXPECT_EQ(state().rtus[0].rtuAddress, RTU_FREE);

  for (std::uint16_t address = 1; address <= RTU_TABLE_SIZE; ++address) {
    registerRtu(state(), address, "R:A.B.C");
  }
  // Gate 0 is copied before the refused registration and compared byte for byte after it, so any
  // write by that call into the gate table would show.
  const auto gatesBefore = gate(0);
  registerRtu(state(), 999, "FULL:A.B.C");
  for (const auto& r : state().rtus) EXPECT_NE(r.rtuAddress, 999);
  EXPECT_EQ(state().rtus[255].rtuAddress, 256);
  EXPECT_EQ(std::memcmp(&gate(0), &gatesBefore, sizeof(GateSlot)), 0) << "nothing written past";
  EXPECT_TRUE(standin::host::logged("DedADO: RTU table full (256 RTUs), RTU 999 not recorded"));
}

TEST_F(TablesTest, NextGateOfRtuWalksUpwardAndEndsWithNoGate) {
  gate(3).rtuAddress = 7;
  gate(10).rtuAddress = 8;
  gate(20).rtuAddress = 7;
  gate(32767).rtuAddress = 7;

  // The search starts after the given id. From 0 it finds 3, and from 3 it skips gate 10 of RTU 8
  // to reach 20. From the last id, 32767, no gate is left.
  EXPECT_EQ(nextGateOfRtu(state(), 0, 7), 3);
  EXPECT_EQ(nextGateOfRtu(state(), 3, 7), 20) << "never the starting gate, never another RTU";
  EXPECT_EQ(nextGateOfRtu(state(), 20, 7), 32767);
  EXPECT_EQ(nextGateOfRtu(state(), 32767, 7), NO_GATE);
  EXPECT_EQ(nextGateOfRtu(state(), 10, 8), NO_GATE);
  // A start id beyond the table, 0xFFFF, also gives NO_GATE.
  EXPECT_EQ(nextGateOfRtu(state(), 0xFFFF, 7), NO_GATE);
}

TEST_F(TablesTest, MarkRbeInitSentAnswersOneOncePerKnownRtu) {
  registerRtu(state(), 7, "RTU1:A.B.C");
  // Only the first call for a registered RTU answers 1, while later calls and unknown RTUs answer
  // 0. resetTables clears the mark, so after a reset and a new registration the first call answers
  // 1 again.
  EXPECT_EQ(markRbeInitSent(state(), 7), 1);
  EXPECT_EQ(markRbeInitSent(state(), 7), 0);
  EXPECT_EQ(markRbeInitSent(state(), 7), 0);
  EXPECT_EQ(markRbeInitSent(state(), 8), 0) << "an RTU not in the table";
  resetTables(state());
  registerRtu(state(), 7, "RTU1:A.B.C");
  EXPECT_EQ(markRbeInitSent(state(), 7), 1) << "again after the next start-up";
}

TEST_F(TablesTest, FindGateByMsdTakesTheLowestIdOfTheVersion) {
  gate(4) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 1, .status = GATE_OK, .flags = 0};
  gate(9) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 1, .status = GATE_OK, .flags = 0};
  // After a rebuild the same MSD names another signal: it matches only under its own version.
  gate(11) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0};
  // Gates 4 and 9 both match RTU 7, MSD 0x2A and version 1, and the lower id, 4, is returned;
  // version 3 or MSD 0x99 match nothing and give -1.
  EXPECT_EQ(findGateByMsd(state(), 7, 0x2A, 1), 4);
  EXPECT_EQ(findGateByMsd(state(), 7, 0x2A, 2), 11);
  EXPECT_EQ(findGateByMsd(state(), 7, 0x2A, 3), -1);
  EXPECT_EQ(findGateByMsd(state(), 7, 0x99, 1), -1);
  EXPECT_TRUE(standin::host::addressLookups().empty());
}

// RTU_FREE marks the free slots: an address of 0xFFFF from a received message names no RTU and
// must not take a free slot's RBE mark.
TEST_F(TablesTest, TheFreeMarkerNamesNoRtu) {
  registerRtu(state(), 7, "RTU1:A.B.C");
  // Asking with RTU_FREE must answer 0 and set no slot's mark, even though every free slot holds
  // that address.
  EXPECT_EQ(markRbeInitSent(state(), RTU_FREE), 0);
  for (const auto& slot : state().rtus) EXPECT_EQ(slot.rbeInitSent, 0);
  // findRtu likewise gives null for the marker and the slot's own address for a registered RTU.
  EXPECT_EQ(findRtu(state(), RTU_FREE), nullptr);
  EXPECT_EQ(findRtu(state(), 7), &state().rtus[0]);
}

// A message naming MSD 0 or 0xFFFF (the receive buffer's fill), or RTU 0 or 0xFFFF, names no
// gate: it must not land on a gate whose MSD is not learnt yet or that no address bound.
TEST_F(TablesTest, FindGateByMsdNeverMatchesUnboundOrUnlearntSlots) {
  gate(12) = {.value = 0,
              .rtuAddress = 7,
              .msd = 0,
              .dbVersion = 0,
              .status = GATE_OK,
              .flags = 0};  // bound, MSD not learnt
  gate(13) = {.value = 0,
              .rtuAddress = 7,
              .msd = 0xFFFF,
              .dbVersion = 1,
              .status = GATE_OK,
              .flags = 0};  // an MSD that is the fill's
  gate(14) = {.value = 0,
              .rtuAddress = 0,
              .msd = 0x2A,
              .dbVersion = 1,
              .status = GATE_OK,
              .flags = 0};  // learnt, bound to no RTU
  gate(15) = {
      .value = 0, .rtuAddress = 0xFFFF, .msd = 0x2A, .dbVersion = 1, .status = GATE_OK, .flags = 0};
  const struct {
    std::uint16_t rtu;
    std::uint16_t msd;
  } cases[] = {{7, 0}, {7, 0xFFFF}, {0, 0}, {0, 0x2A}, {0xFFFF, 0x2A}, {0xFFFF, 0xFFFF}};
  // Every query uses version 1, and all six must give -1 without any host address lookup.
  for (const auto& c : cases) {
    EXPECT_EQ(findGateByMsd(state(), c.rtu, c.msd, 1), -1) << c.rtu << " " << c.msd;
  }
  EXPECT_TRUE(standin::host::addressLookups().empty());
}

}  // namespace
}  // namespace dedado
