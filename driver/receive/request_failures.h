#pragma once
// What OpenBSI reports for a request that failed: a time-out or a communication error, for the
// request whose msgId the received header holds.

#include <cstdint>

#include "state/vpi_state.h"
#include "wire/bsi_header.h"

namespace dedado {

// A write that awaits the gate fails with either: the answer is in hand.
//
// The gate waits for a new reply. An id that names no gate (0xFFFF of the RBE requests among
// them) is only logged.
void handleTimeout(VpiState& state, std::uint16_t msgId);

// The gate's RTU is reported to the host as failed and the gate marked in error. An id that
// names no gate has no RTU in the gate table: the line names the RTU of the header, which
// nothing vouches for, so nothing is reported to the host and no gate changes.
void handleCommError(VpiState& state, const ReceivedHeader& header);

}  // namespace dedado
