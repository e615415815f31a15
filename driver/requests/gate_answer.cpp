#include <cstring>

#include "requests/gate_io.h"
#include "requests/read_paths.h"
#include "wire/cursor.h"

namespace dedado {

std::int32_t answerFromGate(const GateSlot& slot, std::int32_t kind, std::uint8_t* valueCell) {
  // The status first, then the value: the receive thread may be between two stores of an update.
  const std::uint8_t status = load(slot.status);
  if (status == GATE_COMM_ERROR) return VPI_COMM_FAIL;
  if (status != GATE_OK) return VPI_REJECT;
  if (valueCell == nullptr) return VPI_REJECT;

  if (kind == KIND_SIGNAL) {
    wire::storeU32(valueCell, load(slot.value));
    return VPI_DONE;
  }
  const std::uint8_t flags = load(slot.flags);
  if ((flags & FLAG_HAS_VALUE) == 0) return VPI_REJECT;
  setCellState(valueCell, (flags & flagOfKind(kind)) != 0 ? 1 : 0);
  return VPI_DONE;
}

}  // namespace dedado
