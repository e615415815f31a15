#include "address/signal_address.h"

#include <cstring>
#include <optional>

#include "address/rtu_lookup.h"
#include "outside/host_runtime.h"
#include "state/tables.h"

namespace dedado {

namespace {

constexpr std::size_t SIGNAL_NAME_DOTS = 2;  // a signal name has three dot-separated parts

// The plain gate whose slot a bit gate shares, found through the host by the plain address as the
// host typed it. nullopt (logged) when the host has no such gate, or answers a gate id outside
// the gate table, which must never become an index.
std::optional<std::int32_t> plainGateOf(const VpiState& state, const char* plainAddress) {
  std::int32_t gateId = -1;
  if (host::low16(
          Qel5GetGateIdByAddressStr(state.clientId, state.driverNo, plainAddress, &gateId)) != 0) {
    err(host::LOG_NOTICE, "DedADO: Tag %s should define before Control", plainAddress);
    return std::nullopt;
  }
  if (gateId < 0 || gateId >= static_cast<std::int32_t>(GATE_TABLE_SIZE)) {
    err(host::LOG_NOTICE, "DedADO: Tag %s is gate %d, beyond the gates limitation (%d)",
        plainAddress, gateId, static_cast<int>(GATE_TABLE_SIZE));
    return std::nullopt;
  }
  return gateId;
}

bool holdsExactlyTwoDots(const AddressText& text, std::size_t colon) {
  std::size_t dots = 0;
  for (std::size_t i = colon; i < ADDRESS_TEXT_MAX; ++i) {
    if (text[i] == '.') ++dots;
  }
  return dots == SIGNAL_NAME_DOTS;
}

// A logical gate suits every kind; an analog gate only a plain signal, whose value then takes
// all 32 bits; any other gate type suits none.
std::int32_t checkGateType(AddressData& data) {
  if (data.gateType == GATE_LOGICAL) return VPI_DONE;
  if (data.kind == KIND_SIGNAL && data.gateType == GATE_ANALOG) {
    data.valueBits = 32;
    return VPI_DONE;
  }
  return VPI_REJECT;
}

// Binds the gate's slot to its RTU. A slot that holds another RTU's binding, or an MSD without
// any RTU (a database file from another configuration, or a damaged one), forgets its MSD: the
// MSD belongs to another signal, and a read by it would report that signal's value as this
// gate's. The gate then learns its MSD by name again.
void bindToRtu(VpiState& state, std::int32_t key, std::uint16_t rtuAddress) {
  GateSlot& slot = state.gates[static_cast<std::size_t>(key)];
  const std::uint16_t previous = load(slot.rtuAddress);
  const std::uint16_t msd = load(slot.msd);
  if (previous != rtuAddress && (previous != 0 || msd != 0)) {
    err(host::LOG_TRACE,
        "DedADO: Gate %d was bound to RTU %d with MSD %X, now RTU %d: MSD forgotten", key, previous,
        msd, rtuAddress);
    store(slot.msd, 0);
    store(slot.dbVersion, 0);
    store(slot.status, GATE_PENDING);
    std::atomic_ref<std::uint8_t>(slot.flags)
        .fetch_and(static_cast<std::uint8_t>(~FLAG_HAS_VALUE), std::memory_order_relaxed);
  } else if (load(slot.status) == GATE_NOT_COMPILED) {
    store(slot.status, GATE_PENDING);
  }
  store(slot.rtuAddress, rtuAddress);
}

}  // namespace

std::int32_t compileSignalAddress(VpiState& state, AddressData& data, AddressText& text,
                                  std::size_t nameStart) {
  const auto* colonAt = static_cast<const char*>(std::memchr(text.data(), ':', ADDRESS_TEXT_MAX));
  if (colonAt == nullptr) return VPI_REJECT;
  const auto colon = static_cast<std::size_t>(colonAt - text.data());

  // The RTU name alone, then the whole text again for the RTU table.
  text[colon] = '\0';
  const std::optional<std::uint16_t> node = resolveRtuName(text.data() + nameStart);
  text[colon] = ':';
  if (!node) return VPI_REJECT;
  registerRtu(state, *node, text.data() + nameStart);

  data.rtuAddress = *node;
  data.key = data.gateId;
  if (isBitKind(data.kind)) {
    const auto plainGate = plainGateOf(state, data.address + BIT_PREFIX_LENGTH);
    if (!plainGate) return VPI_REJECT;
    data.key = *plainGate;
  }

  if (data.gateId >= GATE_TABLE_SIZE) {
    err(host::LOG_NOTICE, "DedADO: Warning - Gates limitation (%d)",
        static_cast<int>(GATE_TABLE_SIZE));
    return VPI_REJECT;
  }
  // The binding is what block reads, MSD polls and the reply decoder walk by; it stays even if
  // the checks below refuse the address.
  bindToRtu(state, data.key, *node);

  if (!holdsExactlyTwoDots(text, colon)) return VPI_REJECT;
  return checkGateType(data);
}

}  // namespace dedado
