// What the host receives for an alarm's time stamp in a time zone with daylight saving: local
// time through mktime, across both changes of the clock, and the limit of 32-bit seconds. CTest
// runs these with TZ=CET-1CEST,M3.5.0,M10.5.0/3 (a POSIX TZ string, which needs no time-zone data
// on the machine) and the UtcZone ones with TZ=UTC0.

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

// Day numbers of the RTU's calendar (day 1 is 1 January 1977).
constexpr std::uint16_t DAY_2025_01_01 = 17533;
constexpr std::uint16_t DAY_2025_03_30 = DAY_2025_01_01 + 88;   // CET to CEST at 02:00
constexpr std::uint16_t DAY_2025_10_26 = DAY_2025_01_01 + 298;  // CEST to CET at 03:00
constexpr std::uint16_t DAY_2040_01_01 = DAY_2025_01_01 + 5478;
constexpr std::int32_t UTC_2025_01_01 = 1735689600;

class ZoneTest : public test::ReceiveTest {
 protected:
  void expectZone(const char* zone) {
    const char* tz = std::getenv("TZ");
    ASSERT_TRUE(tz != nullptr && std::string(tz) == zone) << "CTest runs these with TZ=" << zone;
  }

  // The alarm of gate 5 stamped with the day and time; what the host was handed.
  standin::host::PutValue alarmAt(std::uint16_t dayNumber, int hour, int minute) {
    registerRtu(state(), 7, "RTU1:AI.FLOW.X");
    bindGates(7, {5}, 0x40, 3);
    test::AlarmSpec a;
    a.dayNumber = dayNumber;
    a.timeOfDay = static_cast<std::uint16_t>(hour * 900 + minute * 15);
    a.ticks = 1;
    receive(MSG_ALARM, 0, test::alarmMessage({a}), 7);
    handleReceiveResult(state(), bsi::RX_MESSAGE);
    const auto puts = standin::host::putValues();
    EXPECT_EQ(puts.size(), 1u);
    return puts.empty() ? standin::host::PutValue{} : puts.back();
  }

  static std::string alarmLine() {
    const auto texts = logTexts();
    return texts.empty() ? std::string() : texts.back();
  }
};

class UtcZone : public ZoneTest {
 protected:
  void SetUp() override {
    ZoneTest::SetUp();
    expectZone("UTC0");
  }
};

class CetZone : public ZoneTest {
 protected:
  void SetUp() override {
    ZoneTest::SetUp();
    expectZone("CET-1CEST,M3.5.0,M10.5.0/3");
  }
};

TEST_F(UtcZone, TheStampIsTheHostsSecondsAndMilliseconds) {
  const auto put = alarmAt(DAY_2025_01_01, 0, 0);
  EXPECT_EQ(put.time, UTC_2025_01_01);
  EXPECT_EQ(put.milliseconds, 20);
  EXPECT_EQ(alarmLine(), "DedADO: Got Alarm(gId=5),TS=1-1-25,0:0:0,20");
}

// After 19 January 2038 the seconds no longer fit the host's 32 bits: -1, as for a time that
// cannot be represented, never a wrapped time; the line still shows the date.
TEST_F(UtcZone, AStampPast2038GoesToTheHostAsMinusOne) {
  const auto put = alarmAt(DAY_2040_01_01, 8, 0);
  EXPECT_EQ(put.time, -1);
  EXPECT_EQ(alarmLine(), "DedADO: Got Alarm(gId=5),TS=1-1-40,8:0:0,20");
}

TEST_F(CetZone, WinterTimeIsOneHourAheadOfUtc) {
  const auto put = alarmAt(DAY_2025_01_01, 0, 0);
  EXPECT_EQ(put.time, UTC_2025_01_01 - 3600);
}

TEST_F(CetZone, SummerTimeIsTwoHoursAheadOfUtc) {
  const auto put = alarmAt(DAY_2025_01_01 + 181, 12, 0);  // 1 July 2025
  EXPECT_EQ(put.time, UTC_2025_01_01 + 181 * 86400 + 10 * 3600);
  EXPECT_EQ(alarmLine(), "DedADO: Got Alarm(gId=5),TS=1-7-25,12:0:0,20");
}

// 02:30 on 30 March 2025 does not exist in this zone: mktime takes it in the standard time that
// was in force and normalises it to 03:30 summer time, which is what the log line shows.
TEST_F(CetZone, AStampInTheSpringGapIsNormalisedAndTheLineShowsIt) {
  const auto put = alarmAt(DAY_2025_03_30, 2, 30);
  EXPECT_EQ(put.time, UTC_2025_01_01 + 88 * 86400 + 1 * 3600 + 30 * 60);  // 01:30 UTC
  EXPECT_EQ(alarmLine(), "DedADO: Got Alarm(gId=5),TS=30-3-25,3:30:0,20");
}

// 02:30 on 26 October 2025 happens twice; mktime picks one of the two, and the line shows 2:30.
TEST_F(CetZone, AStampInTheAutumnOverlapIsOneOfItsTwoInstants) {
  const auto put = alarmAt(DAY_2025_10_26, 2, 30);
  const std::int32_t day = UTC_2025_01_01 + 298 * 86400;
  EXPECT_TRUE(put.time == day + 30 * 60 || put.time == day + 90 * 60) << put.time;
  EXPECT_EQ(alarmLine(), "DedADO: Got Alarm(gId=5),TS=26-10-25,2:30:0,20");
}

}  // namespace
}  // namespace dedado
