#pragma once
// Replies of the RTUs to reads and writes, applied: values, status flags and, for requests by
// name, the MSD and database version of each signal, stored into the gate table and handed to the
// host. A reply without elements, or the RTU's refusal of a written value, answers the waiting
// write.

#include <cstdint>
#include <span>

#include "state/vpi_state.h"
#include "wire/bsi_header.h"

namespace dedado {

// Applies the reply whose header is `header` and whose body is `body` (the msgId names its first
// gate). Nothing is read beyond the end of `body`: an element cut by it ends the reply, logged,
// with the element unused.
void applyReply(VpiState& state, const ReceivedHeader& header, std::span<const std::uint8_t> body);

}  // namespace dedado
