#pragma once
// The choice over the type of a received message.

#include <cstdint>
#include <span>

#include "state/vpi_state.h"
#include "wire/bsi_header.h"

namespace dedado {

// Hands the message to its apply step by its type, then sends what the message is owed in
// answer; other types are logged and dropped.
void dispatchMessage(VpiState& state, const ReceivedHeader& header,
                     std::span<const std::uint8_t> body);

}  // namespace dedado
