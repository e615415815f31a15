#include "requests/read.h"

namespace dedado {

// The read path is not built yet: every read is refused.
std::int32_t readGate(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}

}  // namespace dedado
