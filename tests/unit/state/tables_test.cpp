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
  std::string storedName(std::size_t slot) { return {state().rtus[slot].name, RTU_NAME_SIZE}; }

  test::InstanceBlock block_;
};

TEST_F(TablesTest, ResetLeavesEveryGatePendingAndEveryRtuSlotFree) {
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
  registerRtu(state(), 7, "OTHER:X.Y.Z");
  registerRtu(state(), 9, "R12");
  registerRtu(state(), 11, "LONGNAME:A.B.C");

  EXPECT_EQ(state().rtus[0].rtuAddress, 7);
  EXPECT_EQ(storedName(0), "RTU1:");
  EXPECT_EQ(state().rtus[1].rtuAddress, 9);
  EXPECT_EQ(storedName(1), std::string("R12\0\0", 5));
  EXPECT_EQ(storedName(2), "LONGN");
  EXPECT_EQ(state().rtus[3].rtuAddress, RTU_FREE);
}

TEST_F(TablesTest, RegisterRtuNeverRecordsTheFreeMarkerAndStopsAtAFullTable) {
  registerRtu(state(), RTU_FREE, "X:A.B.C");
  EXPECT_EQ(state().rtus[0].rtuAddress, RTU_FREE);

  for (std::uint16_t address = 1; address <= RTU_TABLE_SIZE; ++address) {
    registerRtu(state(), address, "R:A.B.C");
  }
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

  EXPECT_EQ(nextGateOfRtu(state(), 0, 7), 3);
  EXPECT_EQ(nextGateOfRtu(state(), 3, 7), 20) << "never the starting gate, never another RTU";
  EXPECT_EQ(nextGateOfRtu(state(), 20, 7), 32767);
  EXPECT_EQ(nextGateOfRtu(state(), 32767, 7), NO_GATE);
  EXPECT_EQ(nextGateOfRtu(state(), 10, 8), NO_GATE);
  EXPECT_EQ(nextGateOfRtu(state(), 0xFFFF, 7), NO_GATE);
}

TEST_F(TablesTest, MarkRbeInitSentAnswersOneOncePerKnownRtu) {
  registerRtu(state(), 7, "RTU1:A.B.C");
  EXPECT_EQ(markRbeInitSent(state(), 7), 1);
  EXPECT_EQ(markRbeInitSent(state(), 7), 0);
  EXPECT_EQ(markRbeInitSent(state(), 7), 0);
  EXPECT_EQ(markRbeInitSent(state(), 8), 0) << "an RTU not in the table";
  resetTables(state());
  registerRtu(state(), 7, "RTU1:A.B.C");
  EXPECT_EQ(markRbeInitSent(state(), 7), 1) << "again after the next start-up";
}

TEST_F(TablesTest, FindGateByRtuAndMsdTakesTheLowestId) {
  gate(4) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 1, .status = GATE_OK, .flags = 0};
  gate(9) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 1, .status = GATE_OK, .flags = 0};
  EXPECT_EQ(findGate(state(), 7, 0x2A, 1, nullptr), 4);
  EXPECT_EQ(findGate(state(), 7, 0x99, 1, nullptr), -1);
  EXPECT_TRUE(standin::host::addressLookups().empty());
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
  for (const auto& c : cases) {
    EXPECT_EQ(findGate(state(), c.rtu, c.msd, 1, nullptr), -1) << c.rtu << " " << c.msd;
  }
  EXPECT_TRUE(standin::host::addressLookups().empty());
}

// RTU_FREE marks the free slots: an address of 0xFFFF from a received message names no RTU and
// must neither take a free slot's RBE mark nor ask the host with an empty name.
TEST_F(TablesTest, TheFreeMarkerNamesNoRtu) {
  registerRtu(state(), 7, "RTU1:A.B.C");
  EXPECT_EQ(markRbeInitSent(state(), RTU_FREE), 0);
  for (const auto& slot : state().rtus) EXPECT_EQ(slot.rbeInitSent, 0);
  EXPECT_EQ(findGate(state(), RTU_FREE, 0x77, 1, "AI.X.Y"), -1);
  EXPECT_TRUE(standin::host::addressLookups().empty());
}

TEST_F(TablesTest, FindGateForAnUnknownRtuAsksNobody) {
  EXPECT_EQ(findGate(state(), 42, 1, 1, "AI.X.Y"), -1);
  EXPECT_TRUE(standin::host::addressLookups().empty());
  EXPECT_TRUE(standin::host::log().empty());
}

// The host is asked for the RTU's stored name joined to the signal name. Names of 1 to 4
// characters are stored with their ':', and the tag ends the name there.
TEST_F(TablesTest, FindGateComposesTheTagFromTheStoredName) {
  struct Case {
    const char* registered;
    const char* signal;
    const char* expectedTag;
  };
  const Case cases[] = {
      {"RTU1:AI.VALUE.X", "AI.VALUE.X", "RTU1:AI.VALUE.X"},
      {"R1:AI.X.Y", "AI.X.Y", "R1:AI.X.Y"},
      {"A:B.C.D", "B.C.D", "A:B.C.D"},
      {"PLANT7:AI.X.Y", "AI.X.Y", "PLANTAI.X.Y"},
      {"AB", "AI.X.Y", "AB"},
  };
  std::uint16_t address = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.registered);
    standin::host::reset();
    standin::host::defineGate({.id = 77, .name = "g77", .address = c.expectedTag});
    registerRtu(state(), address, c.registered);

    EXPECT_EQ(findGate(state(), address, 0x500, 1, c.signal), 77);
    ASSERT_EQ(standin::host::addressLookups().size(), 1u);
    EXPECT_EQ(standin::host::addressLookups()[0].text, c.expectedTag);
    ++address;
  }
}

TEST_F(TablesTest, FindGateLogsAHostMissAndPassesTheClientAndDriver) {
  state().clientId = 5;
  state().driverNo = 3;
  registerRtu(state(), 7, "RTU1:AI.X.Y");

  EXPECT_EQ(findGate(state(), 7, 0x500, 1, "AI.NOT.HERE"), -1);
  const auto lookups = standin::host::addressLookups();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].clientId, 5);
  EXPECT_EQ(lookups[0].driverNo, 3);
  ASSERT_EQ(standin::host::log().size(), 1u);
  EXPECT_EQ(standin::host::log()[0].level, 32);
  EXPECT_EQ(standin::host::log()[0].text, "DedADO: Can not find gate for Tag RTU1:AI.NOT.HERE");
}

TEST_F(TablesTest, FindGateRefusesTextsAndHostIdsOutsideItsBounds) {
  registerRtu(state(), 7, "RTU1:AI.X.Y");
  const std::string fits(46, 'S');
  const std::string tooLong(47, 'S');
  standin::host::defineGate({.id = 3, .name = "fits", .address = "RTU1:" + fits});
  standin::host::defineGate({.id = 40000, .name = "far", .address = "RTU1:FAR.X.Y"});

  EXPECT_EQ(findGate(state(), 7, 1, 1, fits.c_str()), 3) << "46 characters fill the 52 bytes";
  EXPECT_EQ(findGate(state(), 7, 1, 1, tooLong.c_str()), -1);
  EXPECT_EQ(standin::host::addressLookups().size(), 1u) << "the long text is never looked up";
  EXPECT_EQ(findGate(state(), 7, 1, 1, "FAR.X.Y"), -1) << "a host id beyond the gate table";
  EXPECT_TRUE(
      standin::host::logged("DedADO: Gate id 40000 of Tag RTU1:FAR.X.Y is outside the gate table"));
}

}  // namespace
}  // namespace dedado
