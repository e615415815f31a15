#include "requests/write.h"

namespace dedado {

// The write path is not built yet: every write is refused.
std::int32_t writeGate(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}

}  // namespace dedado
