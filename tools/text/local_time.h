#pragma once
// Broken-down time on every platform, one file each: localtime_r and gmtime_r where POSIX has
// them (local_time_posix.cpp), localtime_s and gmtime_s on Windows (local_time_win32.cpp).

#include <ctime>

namespace dedado::tools {

// `seconds` as local time, and as UTC; false when the C library cannot represent it.
bool localTime(std::time_t seconds, std::tm& local);
bool utcTime(std::time_t seconds, std::tm& utc);

}  // namespace dedado::tools
