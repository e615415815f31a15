#pragma once
// The receive thread's answer to a write: a confirmation, a refusal or a failure for the gate
// that a message names by its msgId, handed to the write handshake.

#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

// Hands `outcome` (WRITE_DONE, WRITE_REFUSED, WRITE_FAILED) to a write sent with `msgId` (its
// gate's id) that waits for it. An answer owed to a write that gave up is taken for nothing,
// with a line that says so.
void answerWrite(VpiState& state, std::uint16_t msgId, std::uint32_t outcome);

}  // namespace dedado
