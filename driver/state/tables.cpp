#include "state/tables.h"

#include <cstring>

#include "outside/host_runtime.h"

namespace dedado {

namespace {

std::uint16_t acquireAddress(const RtuSlot& slot) {
  return std::atomic_ref<std::uint16_t>(const_cast<std::uint16_t&>(slot.rtuAddress))
      .load(std::memory_order_acquire);
}

// Copies `text` into a fixed field of `size` bytes: up to the first NUL, the rest NUL-filled; a
// text of `size` characters or more fills the field without a terminator.
void copyNameField(char* field, const char* text, std::size_t size) {
  std::size_t i = 0;
  for (; i < size && text[i] != '\0'; ++i) field[i] = text[i];
  for (; i < size; ++i) field[i] = '\0';
}

}  // namespace

const RtuSlot* findRtu(const VpiState& state, std::uint16_t rtuAddress) {
  if (rtuAddress == RTU_FREE) return nullptr;
  for (const auto& slot : state.rtus) {
    if (acquireAddress(slot) == rtuAddress) return &slot;
  }
  return nullptr;
}

void resetTables(VpiState& state) {
  for (auto& gate : state.gates) {
    store(gate.rtuAddress, 0);
    store(gate.status, GATE_PENDING);
    store(gate.msd, 0);
    store(gate.dbVersion, 0);
    store(gate.value, 0);
    store(gate.flags, 0);
  }
  for (auto& rtu : state.rtus) {
    std::atomic_ref<std::uint16_t>(rtu.rtuAddress).store(RTU_FREE, std::memory_order_release);
    std::memset(rtu.name, 0, sizeof rtu.name);
    rtu.rbeInitSent = 0;
  }
}

void registerRtu(VpiState& state, std::uint16_t rtuAddress, const char* text) {
  if (rtuAddress == RTU_FREE || findRtu(state, rtuAddress) != nullptr) return;
  for (auto& slot : state.rtus) {
    if (acquireAddress(slot) != RTU_FREE) continue;
    copyNameField(slot.name, text != nullptr ? text : "", RTU_NAME_SIZE);
    slot.rbeInitSent = 0;
    // Publish the address last: the receive thread reads the name only after it sees it.
    std::atomic_ref<std::uint16_t>(slot.rtuAddress).store(rtuAddress, std::memory_order_release);
    return;
  }
  err(host::LOG_NOTICE, "DedADO: RTU table full (%d RTUs), RTU %d not recorded",
      static_cast<int>(RTU_TABLE_SIZE), rtuAddress);
}

std::uint16_t nextGateOfRtu(const VpiState& state, std::uint32_t gateId, std::uint16_t rtuAddress) {
  // RTU 0 is "no RTU": the unbound gates are no run of any RTU's gates.
  if (rtuAddress == 0) return NO_GATE;
  for (std::uint32_t id = gateId + 1; id < GATE_TABLE_SIZE; ++id) {
    if (boundTo(state.gates[id], rtuAddress)) return static_cast<std::uint16_t>(id);
  }
  return NO_GATE;
}

int markRbeInitSent(VpiState& state, std::uint16_t rtuAddress) {
  auto* slot = const_cast<RtuSlot*>(findRtu(state, rtuAddress));
  if (slot == nullptr || slot->rbeInitSent == 1) return 0;
  slot->rbeInitSent = 1;
  return 1;
}

namespace {

// RTU 0 is the gate table's "no RTU", 0xFFFF the RTU table's free marker; MSD 0 is "not learnt".
// A message naming one of them (or MSD 0xFFFF, what the receive buffer's fill reads as) names no
// gate, and must not land on an unbound or unlearnt slot.
bool matchable(std::uint16_t rtuAddress, std::uint16_t msd) {
  return rtuAddress != 0 && rtuAddress != RTU_FREE && msd != 0 && msd != 0xFFFF;
}

}  // namespace

std::int32_t findGateByMsd(const VpiState& state, std::uint16_t rtuAddress, std::uint16_t msd,
                           std::uint16_t dbVersion) {
  if (!matchable(rtuAddress, msd)) return -1;
  for (std::uint32_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    const auto& gate = state.gates[id];
    if (load(gate.rtuAddress) == rtuAddress && load(gate.msd) == msd &&
        load(gate.dbVersion) == dbVersion && load(gate.status) != GATE_NOT_COMPILED) {
      return static_cast<std::int32_t>(id);
    }
  }
  return -1;
}

std::size_t markStaleGates(VpiState& state, std::uint16_t rtuAddress, std::uint16_t dbVersion) {
  if (rtuAddress == 0 || rtuAddress == RTU_FREE) return 0;
  std::size_t marked = 0;
  for (auto& gate : state.gates) {
    if (load(gate.rtuAddress) != rtuAddress || load(gate.msd) == 0 ||
        load(gate.dbVersion) == dbVersion || load(gate.status) != GATE_OK) {
      continue;
    }
    store(gate.status, GATE_PENDING);
    ++marked;
  }
  return marked;
}

}  // namespace dedado
