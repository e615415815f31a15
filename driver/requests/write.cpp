/*
 * Routes a write request by its gate kind: signal and bit gates are written, block and poll kinds
 * go to their read paths, and time sync goes to OpenBSI. Any other kind is rejected.
 */
#include "requests/write.h"

#include "requests/read_paths.h"
#include "requests/write_paths.h"

namespace dedado {

std::int32_t writeGate(const VpiRequest& request) {
  const auto* io = static_cast<const GateIoData*>(request.data);
  // The gate data and the instance state must both be present before stateOf is reached.
  if (io == nullptr || request.state == nullptr) return VPI_REJECT;
  VpiState& state = stateOf(request);

  switch (io->kind) {
    case KIND_SIGNAL:
    case KIND_BIT_M:
    case KIND_BIT_A:
    case KIND_BIT_C:
    case KIND_BIT_Q:
      return writeValue(state, *io);
    case KIND_BLOCK:
      return blockRead(state, *io);
    case KIND_TIMESYNC:
      return forceTimeSync();
    case KIND_POLL:
      return pollMsds(state, *io);
    default:
      return VPI_REJECT;
  }
}

}  // namespace dedado
