// The gate of a signal an alarm or RBE report names, when no gate matches its MSD: the host is
// asked for the RTU's stored name joined to the signal name, within the bounds of the tag buffer
// and the gate table.

#include <gtest/gtest.h>

#include <string>

#include "receive/gate_lookup.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

class GateLookupTest : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    resetTables(state());
  }
  VpiState& state() { return block_.state(); }

  test::InstanceBlock block_;
};

// RTU_FREE marks the free slots: an address of 0xFFFF from a received message names no RTU and
// must not ask the host with an empty name.
TEST_F(GateLookupTest, TheFreeMarkerNamesNoRtu) {
  registerRtu(state(), 7, "RTU1:A.B.C");
  EXPECT_EQ(findReportedGate(state(), RTU_FREE, 0x77, 1, "AI.X.Y"), -1);
  EXPECT_TRUE(standin::host::addressLookups().empty());
}

TEST_F(GateLookupTest, ForAnUnknownRtuAsksNobody) {
  EXPECT_EQ(findReportedGate(state(), 42, 1, 1, "AI.X.Y"), -1);
  EXPECT_TRUE(standin::host::addressLookups().empty());
  EXPECT_TRUE(standin::host::log().empty());
}

// The host is asked for the RTU's stored name joined to the signal name. Names of 1 to 4
// characters are stored with their ':', and the tag ends the name there.
TEST_F(GateLookupTest, ComposesTheTagFromTheStoredName) {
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

    EXPECT_EQ(findReportedGate(state(), address, 0x500, 1, c.signal), 77);
    ASSERT_EQ(standin::host::addressLookups().size(), 1u);
    EXPECT_EQ(standin::host::addressLookups()[0].text, c.expectedTag);
    ++address;
  }
}

TEST_F(GateLookupTest, LogsAHostMissAndPassesTheClientAndDriver) {
  state().clientId = 5;
  state().driverNo = 3;
  registerRtu(state(), 7, "RTU1:AI.X.Y");

  EXPECT_EQ(findReportedGate(state(), 7, 0x500, 1, "AI.NOT.HERE"), -1);
  const auto lookups = standin::host::addressLookups();
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].clientId, 5);
  EXPECT_EQ(lookups[0].driverNo, 3);
  ASSERT_EQ(standin::host::log().size(), 1u);
  EXPECT_EQ(standin::host::log()[0].level, 32);
  EXPECT_EQ(standin::host::log()[0].text, "DedADO: Can not find gate for Tag RTU1:AI.NOT.HERE");
}

TEST_F(GateLookupTest, RefusesTextsAndHostIdsOutsideItsBounds) {
  registerRtu(state(), 7, "RTU1:AI.X.Y");
  const std::string fits(46, 'S');
  const std::string tooLong(47, 'S');
  standin::host::defineGate({.id = 3, .name = "fits", .address = "RTU1:" + fits});
  standin::host::defineGate({.id = 40000, .name = "far", .address = "RTU1:FAR.X.Y"});

  EXPECT_EQ(findReportedGate(state(), 7, 1, 1, fits.c_str()), 3)
      << "46 characters fill the 52 bytes";
  EXPECT_EQ(findReportedGate(state(), 7, 1, 1, tooLong.c_str()), -1);
  EXPECT_EQ(standin::host::addressLookups().size(), 1u) << "the long text is never looked up";
  EXPECT_EQ(findReportedGate(state(), 7, 1, 1, "FAR.X.Y"), -1) << "a host id beyond the gate table";
  EXPECT_TRUE(
      standin::host::logged("DedADO: Gate id 40000 of Tag RTU1:FAR.X.Y is outside the gate table"));
}

}  // namespace
}  // namespace dedado
