// The host's look-up of gates by address text, with and without regard to letter case. The
// driver upper-cases RTU names and asks the host with texts of both origins: a bit gate's plain
// address as the host typed it, and an alarm's or RBE report's tag from the stored, upper-cased
// RTU name. Whether the real host ignores case is not documented; the stand-in has a switch.

#include <gtest/gtest.h>

#include "entry/command_table.h"
#include "receive/gate_lookup.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

class HostLookupCase : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    resetTables(block_.state());
    bsi()->addNode("RTU1", 7);
    standin::host::defineGate({.id = 40, .name = "plain", .address = "rtu1:ai.flow.x"});
  }

  std::int32_t compileBitGate(const char* address) {
    AddressData data{};
    data.address = address;
    data.gateId = 41;
    data.gateType = GATE_LOGICAL;
    VpiRequest request{block_.raw(), VPI_ADDRESS, 1, 0, &data};
    return dispatchCommand(&request);
  }

  test::InstanceBlock block_;
};

TEST_F(HostLookupCase, ExactLookupsNeedTheHostsOwnLetters) {
  EXPECT_EQ(compileBitGate("!Mrtu1:ai.flow.x"), VPI_DONE) << "typed as the plain gate was";
  EXPECT_EQ(compileBitGate("!MRTU1:AI.FLOW.X"), VPI_REJECT);
  EXPECT_TRUE(standin::host::logged("DedADO: Tag RTU1:AI.FLOW.X should define before Control"));
  // The tag of an alarm or RBE report starts with the upper-cased RTU name.
  EXPECT_EQ(findReportedGate(block_.state(), 7, 0x99, 1, "ai.flow.x"), -1);
}

TEST_F(HostLookupCase, CaseInsensitiveLookupsFindEitherSpelling) {
  standin::host::setCaseInsensitiveLookup(true);
  EXPECT_EQ(compileBitGate("!Mrtu1:ai.flow.x"), VPI_DONE);
  EXPECT_EQ(compileBitGate("!MRTU1:AI.FLOW.X"), VPI_DONE);
  EXPECT_EQ(findReportedGate(block_.state(), 7, 0x99, 1, "ai.flow.x"), 40);
  EXPECT_EQ(standin::host::addressLookups().back().text, "RTU1:ai.flow.x");
}

}  // namespace
}  // namespace dedado
