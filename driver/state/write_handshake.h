#pragma once
// The handshake between a host thread's write and the receive thread: the atomic word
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
// per instance.
//
// A write that gives up leaves its answer owed: `VpiState::writeOwed` names its gate until that
// answer comes, and the answer is then taken for nothing. An answer names its request by the gate
// id alone, so without this a late confirmation of the given-up write would be taken for the
// answer of the next write to the same gate, which would then report done whatever became of it.
// The next write to that gate waits for the owed answer before it sends (at most OWED_WAIT_LIMIT
// pauses): its own answer then comes after the owed one. Only the latest write to give up is
// remembered.

#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::uint32_t WRITE_DONE = 0x8001;     // the RTU took the value
inline constexpr std::uint32_t WRITE_REFUSED = 0x8002;  // the RTU refused it
inline constexpr std::uint32_t WRITE_FAILED = 0x8003;   // OpenBSI reported a time-out or comm error

// No write in flight and no answer owed. Start-up sets this before the receive thread runs.
void resetWriteHandshake(VpiState& state);

// Host thread: takes the word from NO_GATE to `msgId` before the request is sent; false when
// another write holds it.
bool claimWrite(VpiState& state, std::uint16_t msgId);

// Host thread, holding the word: gives it back (NO_GATE) whatever it holds now.
void releaseWrite(VpiState& state);

// Host thread, holding the word: true while no outcome has been posted for `msgId`.
bool writeAwaited(const VpiState& state, std::uint16_t msgId);

// Host thread, holding the word: gives up the wait. Returns the outcome if one was posted at the
// last moment, or NO_GATE when none was (the word is NO_GATE either way afterwards); in that case
// the answer is owed from now on.
std::uint32_t abandonWrite(VpiState& state, std::uint16_t msgId);

// Host thread, holding the word with an outcome in it: takes the outcome and frees the word.
std::uint32_t takeWriteOutcome(VpiState& state);

// Host thread: whether an answer to an earlier write of `gateId` is still owed.
bool answerOwed(const VpiState& state, std::uint16_t gateId);

// Host thread: stops waiting for the answer owed for `gateId`; true when it was still owed (it
// did not come), false when it came meanwhile.
bool forgetOwedAnswer(VpiState& state, std::uint16_t gateId);

// What became of an answer the receive thread handed to the handshake.
enum class WriteAnswer {
  POSTED,  // the waiting write of the gate takes it
  OWED,    // the answer a given-up write of the gate still owed: taken for nothing
  NONE,    // no write of the gate waits for one
};

// Receive thread: an answer (done, refused, failed) for `msgId`. Taken for nothing when it is the
// one owed for that gate; otherwise posted if, and only if, the word awaits that msgId. Call after
// the gate's fields are stored: the post releases them to the waiting write.
WriteAnswer postWriteOutcome(VpiState& state, std::uint16_t msgId, std::uint32_t outcome);

}  // namespace dedado
