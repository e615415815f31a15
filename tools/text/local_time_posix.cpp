#include "text/local_time.h"

namespace dedado::tools {

bool localTime(std::time_t seconds, std::tm& local) {
  return localtime_r(&seconds, &local) != nullptr;
}

}  // namespace dedado::tools
