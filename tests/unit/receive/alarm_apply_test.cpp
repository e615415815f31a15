// The alarm decoder over hand-built bodies: each record variant, the gate's fields and flags, the
// host's value with its time stamp, look-ups by name, RER messages and bodies cut short. Runs
// with TZ=UTC0 (set by CTest), so the host's seconds are those of the RTU's clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "receive/alarm_apply.h"
#include "receive/alarm_message.h"
#include "receive/dispatch.h"
#include "receive_fixture.h"
#include "support/rtu_messages.h"
#include "wire/bsi_header.h"

namespace dedado {
namespace {

using test::alarmMessage;
using test::AlarmSpec;
using test::Bytes;
using test::operator+;  // NOLINT(misc-unused-using-decls): joins the bodies below

// 1 January 2025 is day 17533 of the RTU's calendar; 00:00:00 UTC is 1735689600 s.
constexpr std::uint16_t DAY_2025_01_01 = 17533;
constexpr std::int32_t SECONDS_2025_01_01 = 1735689600;

class AlarmDecoder : public test::ReceiveTest {
 protected:
  void SetUp() override {
    ReceiveTest::SetUp();
    const char* tz = std::getenv("TZ");
    ASSERT_TRUE(tz != nullptr && std::string(tz) == "UTC0") << "CTest runs these with TZ=UTC0";
    registerRtu(state(), 7, "RTU1:AI.FLOW.X");
    bindGates(7, {5}, 0x40, 3);
  }

  void decode(const Bytes& body) {
    receive(MSG_ALARM, 0, body, 7);
    handleReceiveResult(state(), bsi::RX_MESSAGE);
  }
};

TEST_F(AlarmDecoder, AnAnalogAlarmReachesItsGateAndTheHostWithItsTimeStamp) {
  gate(5).flags = 0x01;
  AlarmSpec a;
  a.alarmFlags = ALM_STATUS;
  a.value = 42.5F;
  a.statusByte = 0x14;  // Q (bit 2) and M
  a.dbVersion = 3;
  a.dayNumber = DAY_2025_01_01;
  a.timeOfDay = 12 * 900 + 34 * 15 + 14;  // 12:34:56 with 1 s from the ticks
  a.ticks = 50 + 3;                       // 1 s and 60 ms
  decode(alarmMessage({a}));

  EXPECT_EQ(gate(5).status, GATE_OK);
  EXPECT_EQ(gate(5).value, bitsOf(42.5F));
  EXPECT_EQ(gate(5).dbVersion, 3);
  EXPECT_EQ(gate(5).flags, 0x95) << "Q copied to bit 7, bit 0 set";
  const auto puts = standin::host::putValues();
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].gateId, 5);
  EXPECT_EQ(puts[0].two, 2);
  EXPECT_DOUBLE_EQ(puts[0].value, 42.5);
  EXPECT_EQ(puts[0].time, SECONDS_2025_01_01 + 12 * 3600 + 34 * 60 + 57);
  EXPECT_EQ(puts[0].milliseconds, 60);
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{"DedADO : Got 1 Alarms from RTU 7",
                                      "DedADO: Got Alarm(gId=5),TS=1-1-25,12:34:57,60"}));
  EXPECT_EQ(standin::host::log()[0].level, 8);
  EXPECT_EQ(standin::host::log()[1].level, 8);
  EXPECT_EQ(standin::bsi::counts().alarmThrottle, 1u);
}

// Every record variant, each followed by a second record: the second is found only if the first
// took exactly its length (20, 21, 24 or 29 bytes before its texts).
TEST_F(AlarmDecoder, EachVariantTakesItsOwnLength) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::uint8_t statusByte;
    std::uint32_t value;
    std::uint8_t flagsAfter;  // the gate's flags before were 0x61
  };
  const Case cases[] = {
      {"logical on, no status", ALM_LOGICAL | ALM_STATE, 0, 0x00010000, 0x61},
      {"logical off, status", ALM_LOGICAL | ALM_STATUS, 0x90, 0x00000000, 0x11},
      {"analog, no status", 0, 0, bitsOf(7.5F), 0x61},
      {"analog, status", ALM_STATUS, 0x14, bitsOf(7.5F), 0x95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    bindGates(7, {6}, 0x41, 3);
    gate(5).flags = 0x61;
    AlarmSpec first;
    first.alarmFlags = static_cast<std::uint16_t>(c.flags | ALM_UNTIMED);
    first.statusByte = c.statusByte;
    first.value = 7.5F;
    AlarmSpec second;
    second.msd = 0x41;
    second.alarmFlags = ALM_UNTIMED;
    second.value = 1.25F;
    decode(alarmMessage({first, second}));
    EXPECT_EQ(gate(5).value, c.value);
    EXPECT_EQ(gate(5).flags, c.flagsAfter);
    EXPECT_EQ(gate(6).value, bitsOf(1.25F));
    EXPECT_EQ(putGateIds(), (std::vector<std::int32_t>{5, 6}));
  }
}

TEST_F(AlarmDecoder, AnUntimedAlarmGoesToTheHostWithoutTimeAndWithoutTheAlarmLine) {
  AlarmSpec a;
  a.alarmFlags = ALM_UNTIMED;
  a.dayNumber = DAY_2025_01_01;
  a.ticks = 33;
  decode(alarmMessage({a}));
  const auto puts = standin::host::putValues();
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].time, 0);
  EXPECT_EQ(puts[0].milliseconds, 0);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO : Got 1 Alarms from RTU 7"});
}

// Not found by RTU and MSD: by the RTU's stored name and the record's signal name, through the
// host; a record found neither way is skipped and the next one decoded.
TEST_F(AlarmDecoder, RecordsUnknownByMsdAreLookedUpByName) {
  standin::host::defineGate({8, "G8", "RTU1:AI.LEVEL.X", 3, 1.0, 0.0});
  AlarmSpec unknown;
  unknown.msd = 0x77;
  unknown.name = "AI.NONE.X";
  unknown.alarmFlags = ALM_UNTIMED;
  AlarmSpec byName;
  byName.msd = 0x78;
  byName.name = "AI.LEVEL.X";
  byName.alarmFlags = ALM_UNTIMED;
  byName.value = 3.0F;
  decode(alarmMessage({unknown, byName}));
  EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{8});
  EXPECT_EQ(gate(8).msd, 0x78) << "the MSD is learnt from the alarm";
  EXPECT_EQ(gate(8).rtuAddress, 7);
  EXPECT_EQ(logTexts(),
            (std::vector<std::string>{"DedADO : Got 2 Alarms from RTU 7",
                                      "DedADO: Can not find gate for Tag RTU1:AI.NONE.X"}));
}

// After a rebuild of the RTU's database (version 3 to 4) MSD 0x40 names another signal: the
// record finds no gate by MSD, goes on by name, and gate 5, which learnt 0x40 under version 3, gets
// neither the value nor the new version; as a gate of the old version it is stale.
TEST_F(AlarmDecoder, ARecordOfAnotherDatabaseVersionIsMatchedByNameOnly) {
  gate(5).status = GATE_OK;
  gate(5).value = bitsOf(5.0F);
  struct Case {
    const char* signal;
    std::vector<std::int32_t> puts;
    const char* line;  // the last log line
    bool staleLine;    // gate 5 set pending with this record
  };
  const Case cases[] = {
      {"AI.GONE.X", {}, "DedADO: Can not find gate for Tag RTU1:AI.GONE.X", true},
      {"AI.OTHER.X", {8}, "DedADO : Got 1 Alarms from RTU 7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    test::resetStandins();
    standin::host::defineGate({8, "G8", "RTU1:AI.OTHER.X", 3, 1.0, 0.0});
    AlarmSpec a;
    a.dbVersion = 4;
    a.msd = 0x40;
    a.name = c.signal;
    a.alarmFlags = ALM_UNTIMED;
    a.value = 99.0F;
    decode(alarmMessage({a}));
    EXPECT_EQ(putGateIds(), c.puts);
    EXPECT_EQ(gate(5).value, bitsOf(5.0F));
    EXPECT_EQ(gate(5).dbVersion, 3);
    EXPECT_EQ(gate(5).status, GATE_PENDING);
    EXPECT_EQ(logTexts().back(), c.line);
    EXPECT_EQ(standin::host::logged("DedADO: RTU 7 reports database version 4, gates learnt under "
                                    "another version wait for an MSD poll: 1"),
              c.staleLine);
  }
  EXPECT_EQ(gate(8).msd, 0x40);
  EXPECT_EQ(gate(8).dbVersion, 4) << "found by name, the gate learns the signal's MSD and version";
  EXPECT_EQ(gate(8).value, bitsOf(99.0F));
}

TEST_F(AlarmDecoder, AnRerMessageIsLoggedAndNothingDecoded) {
  decode(Bytes{0x01, 0x2A} + test::alarmRecord(AlarmSpec{}));
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Got RER 2A for Alarm msg"});
  EXPECT_TRUE(standin::host::putValues().empty());
  EXPECT_EQ(standin::bsi::counts().alarmThrottle, 1u) << "the throttle call follows every message";
}

TEST_F(AlarmDecoder, AMessageWithoutRecordsLogsItsCountOnly) {
  decode({0x00, 0x00});
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO : Got 0 Alarms from RTU FFFF"})
      << "the first record's RTU word is the buffer's fill";
  EXPECT_TRUE(standin::host::putValues().empty());
}

// Records that run past the end of the message: the 0xFF fill of the receive buffer holds no
// NUL, so a record running into it is never complete and is dropped with the rest.
TEST_F(AlarmDecoder, ARecordCutShortIsDroppedAndTheRecordsBeforeItStand) {
  AlarmSpec whole;
  whole.alarmFlags = ALM_UNTIMED;
  whole.value = 9.0F;
  const Bytes wholeBytes = test::alarmRecord(whole);
  AlarmSpec cutSpec = whole;
  cutSpec.msd = 0x41;
  const Bytes cutRecord = test::alarmRecord(cutSpec);
  bindGates(7, {6}, 0x41, 3);

  struct Case {
    const char* name;
    Bytes body;
  };
  const Case cases[] = {
      {"count beyond the records", Bytes{0x00, 0x03} + wholeBytes},
      {"second text without NUL",
       Bytes{0x00, 0x02} + wholeBytes + Bytes(cutRecord.begin(), cutRecord.end() - 1)},
      {"first text without NUL",
       Bytes{0x00, 0x02} + wholeBytes + Bytes(cutRecord.begin(), cutRecord.begin() + 27)},
      {"cut inside the time stamp",
       Bytes{0x00, 0x02} + wholeBytes + Bytes(cutRecord.begin(), cutRecord.begin() + 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    store(gate(6).value, 0u);
    decode(c.body);
    EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{5});
    EXPECT_EQ(gate(6).value, 0u) << "nothing of the cut record is stored";
    const auto lines = logTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("DedADO: Alarm message from RTU 7 ends inside record 2 of ", 0), 0u)
        << lines[1];
    EXPECT_EQ(standin::host::log()[1].level, 32);
  }
}

// A record that fills the buffer to its last byte is whole; one byte less and it is cut.
TEST_F(AlarmDecoder, ARecordEndingOnTheLastByteOfTheBufferIsWhole) {
  AlarmSpec a;
  a.alarmFlags = ALM_UNTIMED;
  a.value = 2.0F;
  const std::size_t room = RX_DATA_SIZE - 2 - 24 - (a.name.size() + 1) - 1;
  a.text = std::string(room, 'T');
  const Bytes body = alarmMessage({a});
  ASSERT_EQ(body.size(), RX_DATA_SIZE);
  decode(body);
  EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{5});

  test::resetStandins();
  a.text.push_back('T');  // the NUL now falls past the end of the buffer
  decode(alarmMessage({a}));
  EXPECT_TRUE(putGateIds().empty());
  EXPECT_EQ(logTexts().back(),
            "DedADO: Alarm message from RTU 7 ends inside record 1 of 1, 1 records dropped");
}

// What lies between the records and their gates: a logical alarm stores 0 or 1 in the upper half
// and nothing below it, and an alarm naming RTU 0 or MSD 0 never lands on an unbound gate.
TEST_F(AlarmDecoder, AnAlarmNamingNoRtuOrNoMsdLandsOnNoGate) {
  bindGates(0, {2});  // a gate no address bound
  AlarmSpec noRtu;
  noRtu.rtuAddress = 0;
  noRtu.msd = 0;
  noRtu.alarmFlags = ALM_UNTIMED;
  noRtu.name = "AI.NONE.X";
  decode(alarmMessage({noRtu}));
  EXPECT_TRUE(putGateIds().empty());
  EXPECT_EQ(gate(2).status, GATE_PENDING);
}

}  // namespace
}  // namespace dedado
