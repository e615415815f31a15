#pragma once
// Plain signal addresses ("RTU1:AI.VALUE.X") and the bit forms built on them ("!MRTU1:AI.VALUE.X"
// and its A, C and Q siblings): the RTU name is resolved and registered, the gate's slot is bound
// to the RTU, and the signal part and the gate type are checked.

#include <cstddef>
#include <cstdint>

#include "address/address_text.h"
#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

// Length of the "!M" (and "!A", "!C", "!Q") prefix before the plain address of a bit gate.
inline constexpr std::size_t BIT_PREFIX_LENGTH = 2;

// Compiles `data` (its kind already set to KIND_SIGNAL or a bit kind) from the working copy
// `text`, whose RTU name starts at `nameStart`. Returns VPI_DONE or VPI_REJECT. The RTU stays
// registered, and the slot bound, even when a later check refuses the address.
std::int32_t compileSignalAddress(VpiState& state, AddressData& data, AddressText& text,
                                  std::size_t nameStart);

}  // namespace dedado
