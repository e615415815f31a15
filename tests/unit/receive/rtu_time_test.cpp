// The RTU's calendar against an independent civil-date algorithm, the time of day and its
// milliseconds, and the host's 32-bit seconds.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "receive/rtu_time.h"

namespace dedado {
namespace {

// Days from 1 January 1970 to a date of the Gregorian calendar; a day of 0 is the day before
// the first of the month.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool leapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(std::int64_t year, int month) {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leapYear(year) ? 29 : lengths[month - 1];
}

// Every day number the RTU's rule gets right, 0 (the day before day 1) to 28 February 2100: each
// one is the right date, and a well-formed one from day 1 on.
TEST(RtuCalendar, AgreesWithTheCivilCalendarUpToTheEndOfFebruary2100) {
  const std::int64_t day1 = daysFromCivil(1977, 1, 1);
  const std::int64_t last = daysFromCivil(2100, 2, 28) - day1 + 1;
  ASSERT_LT(last, 65536);
  for (std::int64_t n = 0; n <= last; ++n) {
    const RtuDate date = rtuDateOf(static_cast<std::uint16_t>(n));
    const std::int64_t year = 1900 + date.year;
    ASSERT_EQ(daysFromCivil(year, date.month + 1, date.day), day1 + n - 1) << "day number " << n;
    if (n == 0) continue;
    ASSERT_GE(date.day, 1) << n;
    ASSERT_LE(date.day, monthLength(year, date.month + 1)) << n;
  }
  // Day number 0 comes out as 0 January of year 77, which mktime makes 31 December 1976.
  const RtuDate zero = rtuDateOf(0);
  EXPECT_EQ(zero.year, 77);
  EXPECT_EQ(zero.month, 0);
  EXPECT_EQ(zero.day, 0);
}

TEST(RtuCalendar, TheDocumentedDays) {
  struct Case {
    std::uint16_t dayNumber;
    int year, month, day;
  };
  const Case cases[] = {{1, 77, 0, 1},    {60, 77, 2, 1},    {1155, 80, 1, 29}, {1461, 80, 11, 31},
                        {1462, 81, 0, 1}, {8401, 100, 0, 1}, {8460, 100, 1, 29}};
  for (const auto& c : cases) {
    const RtuDate date = rtuDateOf(c.dayNumber);
    EXPECT_EQ(date.year, c.year) << c.dayNumber;
    EXPECT_EQ(date.month, c.month) << c.dayNumber;
    EXPECT_EQ(date.day, c.day) << c.dayNumber;
  }
}

TEST(RtuTimeOfDay, UnitsAndTicksMakeTheClockAndItsMilliseconds) {
  struct Case {
    std::uint16_t timeOfDay;
    std::uint8_t ticks;
    int hour, minute, second;
    std::uint16_t milliseconds;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},
      {899, 199, 0, 59, 59, 980},     // the last unit of the first hour
      {21599, 199, 23, 59, 59, 980},  // the last unit of the day
      {21599, 255, 23, 59, 61, 100},  // ticks over 199 run past the minute
      {0xFFFF, 0, 72, 49, 0, 0},      // a unit count past the day: hour 72
      {15 * 60 + 7, 149, 1, 0, 30, 980},
  };
  for (const auto& c : cases) {
    const RtuTime time{.dayNumber = 1, .timeOfDay = c.timeOfDay, .ticks = c.ticks};
    const std::tm tm = brokenDownTime(time);
    EXPECT_EQ(tm.tm_hour, c.hour) << c.timeOfDay << "/" << int{c.ticks};
    EXPECT_EQ(tm.tm_min, c.minute) << c.timeOfDay;
    EXPECT_EQ(tm.tm_sec, c.second) << c.timeOfDay;
    EXPECT_EQ(tm.tm_isdst, -1);
    EXPECT_EQ(millisecondsOf(time), c.milliseconds);
  }
}

TEST(HostSeconds, ATimeThatIs32BitsWideOrNoneAtAll) {
  EXPECT_EQ(hostSecondsOf(0), 0);
  EXPECT_EQ(hostSecondsOf(-1), -1) << "mktime's 'cannot represent'";
  EXPECT_EQ(hostSecondsOf(std::numeric_limits<std::int32_t>::max()),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(hostSecondsOf(-86400), -86400) << "31 December 1969";
  if constexpr (sizeof(std::time_t) > 4) {
    // 19 January 2038 03:14:08 UTC and later wrap in 32 bits: never handed over as a wrong time.
    EXPECT_EQ(hostSecondsOf(static_cast<std::time_t>(std::numeric_limits<std::int32_t>::max()) + 1),
              -1);
    EXPECT_EQ(hostSecondsOf(static_cast<std::time_t>(4102444800)), -1) << "1 January 2100";
  }
  EXPECT_EQ(twoDigitYear(124), 24);
  EXPECT_EQ(twoDigitYear(99), 99);
  EXPECT_EQ(twoDigitYear(100), 0);
}

}  // namespace
}  // namespace dedado
