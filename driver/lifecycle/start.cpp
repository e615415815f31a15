#include "lifecycle/start.h"

namespace dedado {

// Start-up is not built yet: the command is refused without touching the block.
std::int32_t startDriver(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}

}  // namespace dedado
