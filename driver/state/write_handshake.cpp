#include "state/write_handshake.h"

namespace dedado {

void resetWriteHandshake(VpiState& state) {
  state.writePending.store(NO_GATE, std::memory_order_release);
}

bool claimWrite(VpiState& state, std::uint16_t msgId) {
  std::uint32_t expected = NO_GATE;
  return state.writePending.compare_exchange_strong(expected, msgId, std::memory_order_acq_rel,
                                                    std::memory_order_acquire);
}

void releaseWrite(VpiState& state) {
  state.writePending.store(NO_GATE, std::memory_order_release);
}

bool writeAwaited(const VpiState& state, std::uint16_t msgId) {
  return state.writePending.load(std::memory_order_acquire) == msgId;
}

std::uint32_t abandonWrite(VpiState& state, std::uint16_t msgId) {
  std::uint32_t expected = msgId;
  if (state.writePending.compare_exchange_strong(expected, NO_GATE, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
    return NO_GATE;
  }
  // The receive thread posted at the last moment: `expected` holds its outcome.
  releaseWrite(state);
  return expected;
}

std::uint32_t takeWriteOutcome(VpiState& state) {
  const std::uint32_t outcome = state.writePending.load(std::memory_order_acquire);
  releaseWrite(state);
  return outcome;
}

void postWriteOutcome(VpiState& state, std::uint16_t msgId, std::uint32_t outcome) {
  if (msgId >= GATE_TABLE_SIZE) return;
  std::uint32_t expected = msgId;
  state.writePending.compare_exchange_strong(expected, outcome, std::memory_order_release,
                                             std::memory_order_relaxed);
}

}  // namespace dedado
