#pragma once
// An RTU's time stamp and its conversion to the host's calendar time.
//
// The RTU counts days from 1 January 1977 (day 1), 4-second units since midnight and 20 ms ticks
// within the unit. Its calendar makes every fourth year from 1980 a leap year: right from day 1
// to the end of February 2100, the first year of its range that the Gregorian calendar does not
// count as a leap year.

#include <cstdint>
#include <ctime>

namespace dedado {

struct RtuTime {
  std::uint16_t dayNumber = 0;  // day 1 is 1 January of year 77 (years counted from 1900)
  std::uint16_t timeOfDay = 0;  // 4-second units since midnight, 900 to the hour
  std::uint8_t ticks = 0;       // 20 ms ticks within the unit, 0 to 199
};

// A date of the RTU's calendar before any normalisation: day 0 of a month can result (day
// number 0 gives 0 January of year 77).
struct RtuDate {
  int year = 0;   // years since 1900
  int month = 0;  // 0 for January
  int day = 0;    // day of the month
};

RtuDate rtuDateOf(std::uint16_t dayNumber);

// Milliseconds of the time stamp: (ticks mod 50) x 20.
std::uint16_t millisecondsOf(const RtuTime& time);

// The local broken-down time of the stamp, daylight saving left to the conversion (tm_isdst -1).
// Fields may be out of range (a second up to 61 from ticks over 199, an hour up to 72); the
// conversion carries them over.
std::tm brokenDownTime(const RtuTime& time);

// The host takes 32-bit seconds since 1970: a calendar time outside that range, like one the C
// library cannot represent (-1), becomes -1.
std::int32_t hostSecondsOf(std::time_t calendarTime);

// The two-digit year of the log line: years since 1900, less 100 when above 99.
constexpr int twoDigitYear(int yearsSince1900) {
  return yearsSince1900 > 99 ? yearsSince1900 - 100 : yearsSince1900;
}

}  // namespace dedado
