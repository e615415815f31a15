/*
 * Fills a std::tm through the reentrant POSIX calls, and reports failure when they return null.
 */
#include "text/local_time.h"

namespace dedado::tools {

bool localTime(std::time_t seconds, std::tm& local) {
  return localtime_r(&seconds, &local) != nullptr;
}

bool utcTime(std::time_t seconds, std::tm& utc) {
  return gmtime_r(&seconds, &utc) != nullptr;
}

}  // namespace dedado::tools
