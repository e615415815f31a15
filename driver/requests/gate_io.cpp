/*
 * Turns the parts of a host GateIoData into what the read and write paths use: a bounds-checked
 * slot lookup, the name after the address's first ':', the 16-bit state in bytes 2 and 3 of a
 * value cell, and the flag bit of a bit kind. The two refusals log a notice and return VPI_REJECT.
 */
#include "requests/gate_io.h"

#include <cstring>

#include "outside/host_runtime.h"
#include "wire/cursor.h"

namespace dedado {

GateSlot* gateOfKey(VpiState& state, std::int32_t key) {
  // Negative and too-large keys both return nullptr, and the check runs before the cast, so a
  // negative key never wraps into a huge index.
  if (key < 0 || static_cast<std::size_t>(key) >= GATE_TABLE_SIZE) return nullptr;
  return &state.gates[static_cast<std::size_t>(key)];
}

std::optional<std::string_view> signalNameOf(const char* address) {
  if (address == nullptr) return std::nullopt;
  const char* colon = std::strchr(address, ':');
  if (colon == nullptr) return std::nullopt;
  return std::string_view(colon + 1);
}

std::uint16_t cellState(const std::uint8_t* cell) {
  return wire::loadU16(cell + 2);
}

void setCellState(std::uint8_t* cell, std::uint16_t state) {
  wire::storeU16(cell + 2, state);
}

std::uint8_t flagOfKind(std::int32_t kind) {
  switch (kind) {
    case KIND_BIT_M:
      return FLAG_M;
    case KIND_BIT_A:
      return FLAG_A;
    case KIND_BIT_C:
      return FLAG_C;
    case KIND_BIT_Q:
      return FLAG_Q;
    default:
      return 0;
  }
}

std::int32_t refuseKey(std::int32_t key) {
  err(host::LOG_NOTICE, "DedADO: Gate key %d is outside the gate table", key);
  return VPI_REJECT;
}

std::int32_t refuseUnfit(const char* request, std::int32_t gateId) {
  err(host::LOG_NOTICE, "DedADO: The %s request for gate %d does not fit its buffer, not sent",
      request, gateId);
  return VPI_REJECT;
}

}  // namespace dedado
