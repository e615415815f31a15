#pragma once
// Local broken-down time on every platform, one file each: localtime_r where POSIX has it
// (local_time_posix.cpp), localtime_s on Windows (local_time_win32.cpp).

#include <ctime>

namespace dedado::tools {

// `seconds` as local time; false when the C library cannot represent it.
bool localTime(std::time_t seconds, std::tm& local);

}  // namespace dedado::tools
