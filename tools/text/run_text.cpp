/*
 * Turns times, durations, result codes, kinds and numbers into the fixed words and formats used in
 * output. Result and kind codes map to words through switches, and unknown codes give "?". Numbers
 * come in three forms: seven significant digits for people, and the shortest round-trip double or
 * float for scripts. Offsets from UTC come from two broken-down times of one instant, each counted
 * as UTC seconds and then subtracted. A time the C library cannot show falls back to "time
 * <seconds>".
 */
#include "text/run_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "outside/vpi.h"
#include "text/local_time.h"

namespace dedado::tools {

std::string clockStamp(std::uint64_t milliseconds) {
  char text[32];
  // Width 8 right-aligns times below 10000 s, so 12345 ms gives "[  12.345 s]".
  std::snprintf(text, sizeof text, "[%8.3f s]", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

std::string seconds(std::uint64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(milliseconds) / 1000.0);
  // Trailing zeros go first, then a bare point: 5000 ms becomes "5 s" and 12340 ms becomes "12.34
  // s".
  std::string value = text;
  while (value.back() == '0') value.pop_back();
  if (value.back() == '.') value.pop_back();
  return value + " s";
}

const char* readResultWord(std::int32_t result) {
  switch (result) {
    case VPI_DONE:
      return "done";
    case VPI_REJECT:
      return "pending";
    case VPI_COMM_FAIL:
      return "failed";
    default:
      return "?";
  }
}

// Only the two explained codes differ; done and unknown codes fall through to the short word.
std::string readResultText(std::int32_t result) {
  switch (result) {
    case VPI_REJECT:
      return "pending (no value yet)";
    case VPI_COMM_FAIL:
      return "failed (communication)";
    default:
      return readResultWord(result);
  }
}

const char* writeResultWord(std::int32_t result) {
  switch (result) {
    case VPI_DONE:
      return "done";
    case VPI_REJECT:
      return "refused";
    case VPI_COMM_FAIL:
      return "failed";
    default:
      return "?";
  }
}

const char* compileResultWord(std::int32_t result) {
  // Every code but VPI_DONE, a communication failure included, reads as refused.
  return result == VPI_DONE ? "accepted" : "refused";
}

const char* kindName(std::int32_t kind) {
  switch (kind) {
    case KIND_SIGNAL:
      return "signal";
    case KIND_BLOCK:
      return "block";
    case KIND_BIT_M:
      return "M bit";
    case KIND_BIT_A:
      return "A bit";
    case KIND_BIT_C:
      return "C bit";
    case KIND_BIT_Q:
      return "Q bit";
    case KIND_TIMESYNC:
      return "time sync";
    case KIND_POLL:
      return "MSD poll";
    default:
      return "?";
  }
}

std::string number(double value) {
  char text[32];
  // Seven significant digits hide float noise: 12.600000381469727 prints "12.6". From 1e7 up, %g
  // switches to exponent form.
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

std::string exactNumber(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : number(value);
}

std::string floatNumber(double value) {
  // Non-finite values and magnitudes beyond the float range never reach the float cast.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
    return exactNumber(value);
  }
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<float>(value));
  return error == std::errc{} ? std::string(text, end) : exactNumber(value);
}

std::string rtuLabel(std::uint16_t address, const std::string& name) {
  std::string label = "RTU " + std::to_string(address);
  if (!name.empty()) label += " (" + name + ")";
  return label;
}

std::string isoStamp(std::int32_t time, std::uint16_t milliseconds) {
  const std::time_t seconds = time;
  std::tm local{};
  char text[48];
  // Negative times are turned away before the C library sees them. A strftime result of 0 means
  // the text did not fit.
  if (time < 0 || !localTime(seconds, local) ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) {
    return "time " + std::to_string(time);
  }
  char fraction[8];
  // The modulo keeps three digits, so 1040 gives ".040".
  std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds % 1000));
  return std::string(text) + fraction;
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), for any year a std::tm holds.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years counted from March put the leap day last. For 1970-01-01: year 1969, era 4, yearOfEra
  // 369, dayOfYear 306, dayOfEra 135080, and 4 × 146097 (the days of 400 Gregorian years) + 135080
  // − 719468 gives 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned shifted = month > 2 ? month - 3 : month + 9;  // March is month 0
  const unsigned dayOfYear = (153 * shifted + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::int64_t secondsOf(const std::tm& time) {
  return daysFromCivil(time.tm_year + 1900LL, static_cast<unsigned>(time.tm_mon + 1),
                       static_cast<unsigned>(time.tm_mday)) *
             86400 +
         time.tm_hour * 3600LL + time.tm_min * 60LL + time.tm_sec;
}

// "+01:00": how far local time is ahead of UTC at `local` (the broken-down local time of `time`).
std::string utcOffset(std::time_t time, const std::tm& local) {
  std::tm utc{};
  if (!utcTime(time, utc)) return "";
  // Local 09:00 against UTC 08:00 on the same day gives 3600 s, printed as "+01:00".
  const std::int64_t offset = secondsOf(local) - secondsOf(utc);
  // Offsets lie within a day either way.
  const auto minutes = static_cast<int>(((offset < 0 ? -offset : offset) / 60) % (24 * 60));
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}

}  // namespace

std::string isoStampWithOffset(std::int32_t time, std::uint16_t milliseconds) {
  const std::string stamp = isoStamp(time, milliseconds);
  std::tm local{};
  // Negative or unconvertible times keep the stamp exactly as isoStamp gave it.
  if (time < 0 || !localTime(time, local)) return stamp;
  return stamp + utcOffset(time, local);
}

std::string isoWallClock(std::time_t time) {
  std::tm local{};
  char text[48];
  if (!localTime(time, local) ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) {
    return "time " + std::to_string(time);
  }
  return text + utcOffset(time, local);
}

}  // namespace dedado::tools
