#include "address/compile.h"

namespace dedado {

// The address compiler is not built yet: every address is refused.
std::int32_t compileAddress(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}

}  // namespace dedado
