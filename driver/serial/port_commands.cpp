#include "serial/port_commands.h"

namespace dedado {

// The serial port commands are not built yet: each is refused without touching the block.
std::int32_t portClose(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}
std::int32_t portOpen(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}
std::int32_t portSetup(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}

}  // namespace dedado
