#include "receive/rtu_time.h"

#include <array>
#include <limits>

namespace dedado {

namespace {

constexpr int FIRST_YEAR = 77;
constexpr int DAYS_IN_FOUR_YEARS = 1461;
constexpr int DAYS_IN_YEAR = 365;
constexpr int LEAP_DAY_OF_YEAR = 60;  // 29 February
constexpr int UNITS_PER_MINUTE = 15;
constexpr int UNITS_PER_HOUR = 900;
constexpr int SECONDS_PER_UNIT = 4;
constexpr int TICKS_PER_SECOND = 50;
constexpr int MILLISECONDS_PER_TICK = 20;
constexpr std::array<int, 12> MONTH_DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

RtuDate rtuDateOf(std::uint16_t dayNumber) {
  // Integer division truncates toward zero: day number 0 gives d = -1, a four-year count of 0,
  // r = -1 and k = 0, so the day of the month comes out as 0 in January of year 77.
  const int d = dayNumber - 1;
  RtuDate date;
  date.year = FIRST_YEAR + 4 * (d / DAYS_IN_FOUR_YEARS);
  const int r = d % DAYS_IN_FOUR_YEARS;
  const int k = r / DAYS_IN_YEAR;
  const bool leapYear = k >= 3;
  date.year += leapYear ? 3 : k;
  if (k == 4) {  // r = 1460: the last day of the leap year
    date.month = 11;
    date.day = 31;
    return date;
  }
  int day = r % DAYS_IN_YEAR + 1;
  if (leapYear) {
    if (day == LEAP_DAY_OF_YEAR) {
      date.month = 1;
      date.day = 29;
      return date;
    }
    if (day > LEAP_DAY_OF_YEAR) --day;
  }
  int month = 0;
  while (month < 11 && day > MONTH_DAYS[static_cast<std::size_t>(month)]) {
    day -= MONTH_DAYS[static_cast<std::size_t>(month)];
    ++month;
  }
  date.month = month;
  date.day = day;
  return date;
}

std::uint16_t millisecondsOf(const RtuTime& time) {
  return static_cast<std::uint16_t>(time.ticks % TICKS_PER_SECOND * MILLISECONDS_PER_TICK);
}

std::tm brokenDownTime(const RtuTime& time) {
  const RtuDate date = rtuDateOf(time.dayNumber);
  std::tm tm{};
  tm.tm_sec = time.ticks / TICKS_PER_SECOND + time.timeOfDay % UNITS_PER_MINUTE * SECONDS_PER_UNIT;
  tm.tm_min = time.timeOfDay / UNITS_PER_MINUTE % 60;
  tm.tm_hour = time.timeOfDay / UNITS_PER_HOUR;
  tm.tm_mday = date.day;
  tm.tm_mon = date.month;
  tm.tm_year = date.year;
  tm.tm_isdst = -1;
  return tm;
}

std::int32_t hostSecondsOf(std::time_t calendarTime) {
  if (calendarTime == static_cast<std::time_t>(-1)) return -1;
  if constexpr (sizeof(std::time_t) > sizeof(std::int32_t)) {
    // After 19 January 2038 03:14:07 UTC: not a wrapped, wrong time but none.
    if (calendarTime > std::numeric_limits<std::int32_t>::max() ||
        calendarTime < std::numeric_limits<std::int32_t>::min()) {
      return -1;
    }
  }
  return static_cast<std::int32_t>(calendarTime);
}

}  // namespace dedado
