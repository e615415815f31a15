#pragma once
// Local broken-down time on every platform: localtime_r where POSIX has it, localtime_s on
// Windows (whose argument order is the other way round).

#include <ctime>

namespace dedado::tools {

inline bool localTime(std::time_t seconds, std::tm& local) {
#if defined(_WIN32)
  return localtime_s(&local, &seconds) == 0;
#else
  return localtime_r(&seconds, &local) != nullptr;
#endif
}

}  // namespace dedado::tools
