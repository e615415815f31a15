// The RBE decoder over hand-built bodies: values into their gates and to the host, the exact
// acknowledgement and init requests, the report count, look-ups by name, and reports cut short.

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <string>

#include "outside/openbsi.h"
#include "receive/dispatch.h"
#include "receive/rbe_apply.h"
#include "receive/rtu_answers.h"
#include "receive_fixture.h"
#include "support/rtu_messages.h"
#include "wire/bsi_header.h"

namespace dedado {
namespace {

using test::Bytes;
using test::RbeElementSpec;
using test::rbeReport;

const Bytes ACK_SEQ_5 = {0x08, 0x01, 0x05};
// rbeRate 3000 tenths of a second: B8 0B.
const Bytes INIT_MODE_2 = {0x03, 0x01, 0xB8, 0x0B, 0x01, 0x02, 0x00, 0x00, 0x03};
const Bytes INIT_MODE_1 = {0x03, 0x01, 0xB8, 0x0B, 0x01, 0x01, 0x00, 0x00, 0x03};

class RbeDecoder : public test::ReceiveTest {
 protected:
  void SetUp() override {
    ReceiveTest::SetUp();
    state().rbeRate = 3000;
    state().netFileVersion = 0x21;
    registerRtu(state(), 7, "R7:AI.FLOW.X");
    bindGates(7, {5}, 0x40, 9);
  }

  void decode(const Bytes& body, std::uint16_t headerRtu = 7) {
    receive(MSG_RBE, 0, body, headerRtu);
    handleReceiveResult(state(), bsi::RX_MESSAGE);
  }

  // What was sent, as (rtuAddress, data) pairs, with every header checked on the way.
  static std::vector<std::pair<std::uint16_t, Bytes>> rbeMessagesSent() {
    std::vector<std::pair<std::uint16_t, Bytes>> out;
    for (const auto& m : standin::bsi::sent()) {
      EXPECT_EQ(m.function(), FN_RBE);
      EXPECT_EQ(m.msgId(), 0xFFFF);
      EXPECT_EQ(m.header[0], 20);
      EXPECT_EQ(m.header[2], 1);
      EXPECT_EQ(m.header[10], 0x21) << "the network file version";
      const bool ack = !m.data.empty() && m.data[0] == 0x08;
      EXPECT_EQ(m.header[11], ack ? 0 : 1) << "replyExpected: 0 for the acknowledgement only";
      out.emplace_back(m.rtuAddress(), m.data);
    }
    return out;
  }
};

TEST_F(RbeDecoder, ReportedValuesReachTheirGatesAndTheHostWithoutTimeStamp) {
  bindGates(7, {6}, 0x41, 9);
  bindGates(7, {8}, 0x42, 9);
  gate(5).value = 0x11223344;
  decode(rbeReport(7, 9, 5, false,
                   {{.msd = 0x40, .status = 0x82, .value = 6.5F},
                    {.msd = 0x41, .status = 0x80},
                    {.msd = 0x42, .status = 0x00}}));
  // Element status 0x82: analog; 0x80: logical on; 0x00: logical off. Each with bit 0 set.
  EXPECT_EQ(gate(5).value, bitsOf(6.5F));
  EXPECT_EQ(gate(5).flags, 0x83);
  EXPECT_EQ(gate(6).value, 0x00010000u) << "state 1 in the upper half, the lower half 0";
  EXPECT_EQ(gate(6).flags, 0x81);
  EXPECT_EQ(gate(8).value, 0u);
  EXPECT_EQ(gate(8).flags, 0x01);
  for (const std::size_t id : {5U, 6U, 8U}) {
    EXPECT_EQ(gate(id).status, GATE_OK);
    EXPECT_EQ(gate(id).dbVersion, 9);
  }
  EXPECT_EQ(putGateIds(), (std::vector<std::int32_t>{5, 6, 8}));
  for (const auto& put : standin::host::putValues()) {
    EXPECT_EQ(put.time, 0);
    EXPECT_EQ(put.milliseconds, 0);
  }
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"DedADO: Got 3 RBE elements from Rtu 7,Type=0",
                                                  "DedADO: Sent RBE Init Request to RTU 7"}));
}

// An RTU's first report brings the acknowledgement and then a full init request; later reports
// only the acknowledgement.
TEST_F(RbeDecoder, TheFirstReportOfAnRtuBringsAnInitRequest) {
  decode(rbeReport(7, 9, 5, false, {}));
  EXPECT_EQ(rbeMessagesSent(),
            (std::vector<std::pair<std::uint16_t, Bytes>>{{7, ACK_SEQ_5}, {7, INIT_MODE_2}}));
  EXPECT_EQ(state().rbeCount, 1);
  standin::bsi::clearSent();
  decode(rbeReport(7, 9, 5, false, {}));
  EXPECT_EQ(rbeMessagesSent(), (std::vector<std::pair<std::uint16_t, Bytes>>{{7, ACK_SEQ_5}}));
  EXPECT_EQ(state().rbeCount, 2);

  // An RTU no address named gets acknowledgements only.
  standin::bsi::clearSent();
  decode(rbeReport(12, 9, 5, false, {}));
  EXPECT_EQ(rbeMessagesSent(), (std::vector<std::pair<std::uint16_t, Bytes>>{{12, ACK_SEQ_5}}));
}

// The report that finds the count at 100 asks for a refresh, once, until a re-init request.
TEST_F(RbeDecoder, TheHundredAndFirstReportAsksForARefreshOnce) {
  state().rbeCount = 100;
  decode(rbeReport(7, 9, 5, false, {}));
  EXPECT_EQ(rbeMessagesSent(), (std::vector<std::pair<std::uint16_t, Bytes>>{
                                   {7, ACK_SEQ_5}, {7, INIT_MODE_2}, {7, INIT_MODE_1}}));
  EXPECT_EQ(state().rbeCount, 101);
  standin::bsi::clearSent();
  decode(rbeReport(7, 9, 5, false, {}));
  EXPECT_EQ(rbeMessagesSent(), (std::vector<std::pair<std::uint16_t, Bytes>>{{7, ACK_SEQ_5}}));

  // A re-init request: a full init to the header's RTU, the count back to 0, no acknowledgement.
  standin::bsi::clearSent();
  decode({0x82, 0xAA, 0xBB}, 9);
  EXPECT_EQ(rbeMessagesSent(), (std::vector<std::pair<std::uint16_t, Bytes>>{{9, INIT_MODE_2}}));
  EXPECT_EQ(state().rbeCount, 0);
  EXPECT_EQ(logTexts().back(), "DedADO: Sent RBE Init Request to RTU 9");
}

TEST_F(RbeDecoder, TheCountStopsShortOfOverflowing) {
  state().rbeCount = INT32_MAX;
  decode(rbeReport(7, 9, 5, false, {}));
  EXPECT_EQ(state().rbeCount, INT32_MAX);
}

TEST_F(RbeDecoder, AnUnknownFunctionCodeIsLoggedAndNotAcknowledged) {
  decode({0x83, 0x00});
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Got Invalid FC(83) for RBE"});
  EXPECT_TRUE(standin::bsi::sent().empty());
  EXPECT_EQ(state().rbeCount, 0);
}

TEST_F(RbeDecoder, FailedSendsAreLoggedOnceAndTheStepsAfterThemStillRun) {
  bsi()->queueSendResults({-105, -3});
  decode(rbeReport(7, 9, 5, false, {}));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"DedADO: Got 0 RBE elements from Rtu 7,Type=0",
                                                  "DedADO: Can not send ack to RBE(-105)",
                                                  "DedADO: Can not send Init Request to RTU(-3)"}));
  EXPECT_EQ(standin::bsi::sent().size(), 2u) << "one try each";
  EXPECT_EQ(state().rbeCount, 1);
  EXPECT_TRUE(pauseDurations().empty());
}

// Not found by RTU and MSD: without names the report's element is logged and skipped and the host
// is not asked; with names the host is asked for the RTU's name joined to the element's.
TEST_F(RbeDecoder, ElementsUnknownByMsdAreLookedUpByNameOnlyWhenNamed) {
  decode(rbeReport(7, 9, 5, false, {{.msd = 0x77, .status = 0x82, .value = 1.5F}}));
  EXPECT_TRUE(putGateIds().empty());
  EXPECT_TRUE(standin::host::addressLookups().empty());
  EXPECT_EQ(logTexts()[1], "DedADO: Can not find Rbe Msd#77,Val=1.500000");
  EXPECT_EQ(standin::host::log()[1].level, 8);

  test::resetStandins();
  standin::host::defineGate({9, "G9", "R7:AI.LEVEL.X", 3, 1.0, 0.0});
  decode(rbeReport(7, 9, 5, true,
                   {{.msd = 0x78, .status = 0x82, .value = 2.5F, .name = "AI.LEVEL.X"},
                    {.msd = 0x79, .status = 0x00, .name = "DI.NONE.X"}}));
  EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{9});
  EXPECT_EQ(gate(9).msd, 0x78);
  EXPECT_EQ(gate(9).rtuAddress, 7);
  EXPECT_EQ(logTexts(), (std::vector<std::string>{"DedADO: Got 2 RBE elements from Rtu 7,Type=2",
                                                  "DedADO: Can not find gate for Tag R7:DI.NONE.X",
                                                  "DedADO: Can not find Rbe Msd#79,Val=0.000000"}));
}

// An MSD names a signal in one version of the RTU's database. After a rebuild the same MSD may
// name another signal: a report of the new version matches a gate by MSD only when the gate learnt
// it under that version, and never moves a gate of the old version onto the new one. Gates of the
// old version that answered reads are set pending, once, with a line.
TEST_F(RbeDecoder, AReportMatchesByMsdOnlyUnderItsOwnDatabaseVersion) {
  struct Case {
    const char* name;
    bool names;
    std::vector<std::int32_t> puts;  // gates handed a value
    std::uint16_t gate6Msd;          // what gate 6 holds afterwards
    std::uint16_t gate6Version;
  };
  const Case cases[] = {
      // Without names the element of the new version finds no gate and is skipped.
      {"no names", false, {}, 0x41, 8},
      // With names the host finds the gate whose address names the signal, which takes the
      // signal's new MSD and version.
      {"names", true, {6}, 0x40, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    resetTables(state());
    registerRtu(state(), 7, "R7:AI.FLOW.X");
    // Gate 5 learnt MSD 0x40 under version 8 for another signal; gate 6, AI.FLOW.X, learnt 0x41.
    bindGates(7, {5}, 0x40, 8);
    bindGates(7, {6}, 0x41, 8);
    standin::host::defineGate({6, "G6", "R7:AI.FLOW.X", 3, 1.0, 0.0});
    gate(5).value = bitsOf(7.0F);
    gate(5).status = GATE_OK;
    gate(6).status = GATE_OK;

    // Version 9: AI.FLOW.X now sits at MSD 0x40.
    decode(rbeReport(7, 9, 5, c.names,
                     {{.msd = 0x40, .status = 0x82, .value = 150.0F, .name = "AI.FLOW.X"}}));
    EXPECT_EQ(putGateIds(), c.puts);
    EXPECT_EQ(gate(5).value, bitsOf(7.0F)) << "another signal's value never lands on gate 5";
    EXPECT_EQ(gate(5).msd, 0x40);
    EXPECT_EQ(gate(5).dbVersion, 8) << "gate 5 is not rebound to the new version";
    EXPECT_EQ(gate(5).status, GATE_PENDING) << "stale until it learns its MSD again";
    EXPECT_EQ(gate(6).msd, c.gate6Msd);
    EXPECT_EQ(gate(6).dbVersion, c.gate6Version);
    EXPECT_TRUE(standin::host::logged(
        "DedADO: RTU 7 reports database version 9, gates learnt under another version wait for "
        "an MSD poll: 2"));

    // The next report of the same version finds nothing more to mark.
    test::resetStandins();
    decode(rbeReport(7, 9, 6, false, {}));
    for (const auto& line : logTexts()) {
      EXPECT_EQ(line.find("reports database version"), std::string::npos) << line;
    }
  }
}

// A report whose elements run past the end of the message: the elements before stand, the rest
// is dropped with a line, and the report is still acknowledged and counted.
TEST_F(RbeDecoder, AReportCutShortKeepsWhatCameBeforeAndIsStillAcknowledged) {
  struct Case {
    const char* name;
    Bytes body;
    std::size_t notFoundLines;  // fill elements, which match no gate
    const char* cutLine;
  };
  const Bytes named = rbeReport(7, 9, 5, true, {{.msd = 0x40, .status = 0x82, .value = 4.0F}}, 2);
  Bytes unterminated = rbeReport(7, 9, 5, true,
                                 {{.msd = 0x40, .status = 0x82, .value = 4.0F},
                                  {.msd = 0x41, .status = 0x00, .name = "DI.X.Y"}});
  unterminated.pop_back();
  const Case cases[] = {
      {"names, count beyond the elements", named, 0,
       "DedADO: RBE report from RTU 7 ends inside element 2 of 2, 1 elements dropped"},
      {"a name without NUL", unterminated, 0,
       "DedADO: RBE report from RTU 7 ends inside element 2 of 2, 1 elements dropped"},
      // Without names: 14 + 7 bytes, then fill elements of 7 bytes (MSD FFFF, analog) up to the
      // end: (256 - 21) / 7 = 33 of them, and the 35th element is cut.
      {"no names, count beyond the elements",
       rbeReport(7, 9, 5, false, {{.msd = 0x40, .status = 0x82, .value = 4.0F}}, 40), 33,
       "DedADO: RBE report from RTU 7 ends inside element 35 of 40, 6 elements dropped"},
  };
  // The 0xFF fill read as a value is a NaN, which each C runtime prints its own way.
  char fill[32];
  std::snprintf(fill, sizeof fill, "%f", static_cast<double>(std::bit_cast<float>(0xFFFFFFFFu)));
  const std::string fillText = fill;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    state().rbeCount = 0;
    decode(c.body);
    EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{5});
    EXPECT_EQ(gate(5).value, bitsOf(4.0F));
    EXPECT_EQ(standin::host::countLogged("DedADO: Can not find Rbe Msd#FFFF,Val=" + fillText),
              c.notFoundLines);
    EXPECT_TRUE(standin::host::logged(c.cutLine));
    ASSERT_FALSE(standin::bsi::sent().empty());
    EXPECT_EQ(standin::bsi::sent()[0].data, ACK_SEQ_5);
    EXPECT_EQ(state().rbeCount, 1);
  }
}

}  // namespace
}  // namespace dedado
