#include "text/local_time.h"

namespace dedado::tools {

// localtime_s takes its arguments the other way round from POSIX's localtime_r.
bool localTime(std::time_t seconds, std::tm& local) {
  return localtime_s(&local, &seconds) == 0;
}

bool utcTime(std::time_t seconds, std::tm& utc) {
  return gmtime_s(&utc, &seconds) == 0;
}

}  // namespace dedado::tools
