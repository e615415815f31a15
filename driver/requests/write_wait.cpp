/*
 * Two bounded waits on the write handshake, each pausing 1 ms at a time: one waits for the answer
 * to a write just sent, the other for an answer that an earlier, abandoned write of the same gate
 * still owes.
 */
#include "outside/platform.h"
#include "requests/write_paths.h"
#include "state/write_handshake.h"

namespace dedado {

std::uint32_t waitForWriteOutcome(VpiState& state, std::uint16_t msgId) {
  int pauses = 0;
  while (writeAwaited(state, msgId)) {
    Sleep(1);
    if (pauses++ > WRITE_WAIT_LIMIT) return abandonWrite(state, msgId);
  }
  return takeWriteOutcome(state);
}

bool awaitOwedAnswer(VpiState& state, std::uint16_t gateId) {
  int pauses = 0;
  while (answerOwed(state, gateId)) {
    Sleep(1);
    if (pauses++ > WRITE_WAIT_LIMIT) return !forgetOwedAnswer(state, gateId);
  }
  return true;
}

}  // namespace dedado
