#pragma once
// What the read and write paths take from the host's GateIoData: the gate slot its key names, the
// signal name in its address text, the states in its value cell.

#include <cstdint>
#include <optional>
#include <string_view>

#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

// The slot at `key`, or nullptr when the key lies outside the gate table (the host hands the key
// back as it was compiled; a key that does not fit the table is never used as an index).
GateSlot* gateOfKey(VpiState& state, std::int32_t key);

// The signal name: the address text after its first ':', as the host typed it; none without ':'.
std::optional<std::string_view> signalNameOf(const char* address);

// The logical or bit state in a value cell: the 16-bit number in bytes 2 and 3.
std::uint16_t cellState(const std::uint8_t* cell);
void setCellState(std::uint8_t* cell, std::uint16_t state);

// The flags bit of a bit kind (M 0x10, C 0x20, A 0x40, Q 0x80); 0 for any other kind.
std::uint8_t flagOfKind(std::int32_t kind);

// The refusal of a key outside the gate table, logged once per request.
std::int32_t refuseKey(std::int32_t key);

// The refusal of a request that does not fit its buffer: it is never sent cut short.
std::int32_t refuseUnfit(const char* request, std::int32_t gateId);

}  // namespace dedado
