#pragma once

#include <cstdint>

#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

// The write request for a signal or bit gate, then the wait for the RTU's answer.
std::int32_t writeValue(VpiState& state, const GateIoData& io);

// The wait after a write request was sent: until the receive path clears `writePending`, or
// until it gives up after the 5002nd pause of 1 ms.
inline constexpr int WRITE_WAIT_LIMIT = 5000;  // compared before the count is raised
enum class WriteWait : std::uint8_t { Answered, NoReply };
WriteWait waitForWriteReply(VpiState& state);

// Asks OpenBSI for a network time synchronisation.
std::int32_t forceTimeSync();

}  // namespace dedado
