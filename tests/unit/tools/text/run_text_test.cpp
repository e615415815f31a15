// The command's number and time formats for scripts: values that travelled as 32-bit floats in
// the shortest form that reads back as the same float, and times with their offset from UTC.

#include "text/run_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>
#include <string>

namespace dedado::tools {
namespace {

TEST(RunText, FloatsAreWrittenShortestAndReadBackAsTheSameFloat) {
  struct Case {
    float sent;
    const char* written;
  };
  const Case cases[] = {
      {12.6f, "12.6"},  {3.1f, "3.1"},         {412.5f, "412.5"}, {0.15f, "0.15"},
      {1e-7f, "1e-07"}, {-273.15f, "-273.15"}, {0.0f, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // What the host holds: the float widened to a double, 12.600000381469727 for 12.6.
    const std::string text = floatNumber(static_cast<double>(c.sent));
    EXPECT_EQ(text, c.written);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.sent) << "reads back as the same float";
  }
  // A value cooked beyond what a float holds keeps its double's digits, never "inf".
  EXPECT_EQ(floatNumber(1e300), "1e+300");
  EXPECT_EQ(floatNumber(static_cast<double>(FLT_MAX) * 4),
            exactNumber(static_cast<double>(FLT_MAX) * 4));
}

TEST(RunText, TimesCarryTheirOffsetFromUtc) {
  const std::int32_t time = 1740816012;  // 2025-03-01 08:00:12 UTC
  const std::time_t seconds = time;
  const std::string plain = isoStamp(time, 500);
  const std::string withOffset = isoStampWithOffset(time, 500);
  ASSERT_TRUE(withOffset.starts_with(plain)) << withOffset;
  // The offset, found another way: the UTC time of day read as local time is off by it.
  std::tm utc = *std::gmtime(&seconds);
  utc.tm_isdst = -1;
  const auto ahead = static_cast<long>(seconds - std::mktime(&utc));
  char expected[48];
  std::snprintf(expected, sizeof expected, "%c%02ld:%02ld", ahead < 0 ? '-' : '+',
                std::labs(ahead) / 3600, std::labs(ahead) % 3600 / 60);
  EXPECT_EQ(withOffset.substr(plain.size()), expected) << withOffset;
  const std::string wall = isoWallClock(time);
  EXPECT_TRUE(std::regex_match(wall, std::regex(R"(2025-03-0[12]T\d\d:\d\d:12[+-]\d\d:\d\d)")))
      << wall;
  // A time the C library cannot show is said as a number, never as a wrong date.
  EXPECT_EQ(isoStampWithOffset(-1, 0), "time -1");
}

}  // namespace
}  // namespace dedado::tools
