/*
 * Shared by every platform: the NO_COLOR check needs only getenv.
 */
#include "output/terminal.h"

#include <cstdlib>

namespace dedado::tools {

bool noColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace dedado::tools
