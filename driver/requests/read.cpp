#include "requests/read.h"

#include "requests/gate_io.h"
#include "requests/read_paths.h"

namespace dedado {

std::int32_t readGate(const VpiRequest& request) {
  const auto* io = static_cast<const GateIoData*>(request.data);
  if (io == nullptr || request.state == nullptr) return VPI_REJECT;
  VpiState& state = stateOf(request);

  switch (io->kind) {
    case KIND_SIGNAL:
      return singleRead(state, *io);
    case KIND_BLOCK:
      return blockRead(state, *io);
    case KIND_BIT_M:
    case KIND_BIT_A:
    case KIND_BIT_C:
    case KIND_BIT_Q: {
      const GateSlot* slot = gateOfKey(state, io->key);
      if (slot == nullptr) return refuseKey(io->key);
      return answerFromGate(*slot, io->kind, io->value);
    }
    case KIND_POLL:
      // Reading a poll gate runs the poll; the read itself yields no value.
      pollMsds(state, *io);
      return VPI_REJECT;
    default:  // KIND_TIMESYNC and unknown kinds yield no value
      return VPI_REJECT;
  }
}

}  // namespace dedado
