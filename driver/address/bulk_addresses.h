#pragma once
// The address forms that name no signal: "!!" + RTU name (poll the RTU's MSDs) and "!B" + first
// gate and count (read a run of gates in one request).

#include <cstdint>

#include "address/address_text.h"
#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

// "!!RTU1": the RTU name runs from the third character to the first blank. Binds nothing and
// registers nothing; the gate type does not matter. VPI_DONE or VPI_REJECT.
std::int32_t compilePollAddress(AddressData& data, AddressText& text);

// "!B00100 5": the block's RTU is the one the first gate's slot is bound to now. VPI_DONE or
// VPI_REJECT.
std::int32_t compileBlockAddress(const VpiState& state, AddressData& data, const AddressText& text);

}  // namespace dedado
