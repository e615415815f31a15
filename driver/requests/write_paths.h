#pragma once

#include <cstdint>

#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

// The write request for a signal or bit gate, then the wait for the RTU's answer.
std::int32_t writeValue(VpiState& state, const GateIoData& io);

// The wait after the write of `msgId` was sent, holding the write handshake: pauses of 1 ms while
// the word still awaits `msgId`, giving up after the 5002nd. Returns the outcome the receive
// thread posted (WRITE_DONE, WRITE_REFUSED, WRITE_FAILED), or NO_GATE when none came in time; the
// handshake is free again either way.
inline constexpr int WRITE_WAIT_LIMIT = 5000;  // compared before the count is raised
std::uint32_t waitForWriteOutcome(VpiState& state, std::uint16_t msgId);

// Before a write of `gateId` is sent, holding the write handshake: when an earlier write of the
// gate gave up and its answer is still owed, pauses of 1 ms until it came, at most as long as a
// write waits for its own. False when it did not come (then it is owed no longer).
bool awaitOwedAnswer(VpiState& state, std::uint16_t gateId);

// Asks OpenBSI for a network time synchronisation.
std::int32_t forceTimeSync();

}  // namespace dedado
