#pragma once
// The one handshake between a host thread's write and the receive thread: a single atomic word,
// `VpiState::writePending`, that holds
//   NO_GATE        no write waits for an answer;
//   0 to 32767     the msgId of the write whose answer is awaited;
//   WRITE_DONE, WRITE_REFUSED, WRITE_FAILED
//                  the answer the receive thread posted, not yet taken by the write.
// The outcome travels in the word itself, never through the gate's status: a time-out and a
// refusal both leave status 1, and another message for the same gate may overwrite the status
// between the answer and the write's next look.
//
// Only the claiming write moves the word away from its own msgId or an outcome back to NO_GATE;
// the receive thread only moves it from an awaited msgId to an outcome. So one write is in flight
// per instance, and a late answer to a write that gave up finds NO_GATE (or another gate's msgId)
// and posts nothing.

#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::uint32_t WRITE_DONE = 0x8001;     // the RTU took the value
inline constexpr std::uint32_t WRITE_REFUSED = 0x8002;  // the RTU refused it
inline constexpr std::uint32_t WRITE_FAILED = 0x8003;   // OpenBSI reported a time-out or comm error

// No write in flight. Start-up sets this before the receive thread runs.
void resetWriteHandshake(VpiState& state);

// Host thread: takes the word from NO_GATE to `msgId` before the request is sent; false when
// another write holds it.
bool claimWrite(VpiState& state, std::uint16_t msgId);

// Host thread, holding the word: gives it back (NO_GATE) whatever it holds now.
void releaseWrite(VpiState& state);

// Host thread, holding the word: true while no outcome has been posted for `msgId`.
bool writeAwaited(const VpiState& state, std::uint16_t msgId);

// Host thread, holding the word: gives up the wait. Returns the outcome if one was posted at the
// last moment, or NO_GATE when none was (the word is NO_GATE either way afterwards).
std::uint32_t abandonWrite(VpiState& state, std::uint16_t msgId);

// Host thread, holding the word with an outcome in it: takes the outcome and frees the word.
std::uint32_t takeWriteOutcome(VpiState& state);

// Receive thread: posts `outcome` for `msgId` if, and only if, the word awaits that msgId. Call
// after the gate's fields are stored: the post releases them to the waiting write.
void postWriteOutcome(VpiState& state, std::uint16_t msgId, std::uint32_t outcome);

}  // namespace dedado
