#include "state/write_handshake.h"

namespace dedado {

namespace {

// Takes the owed answer of `gateId`: true when it was owed.
bool takeOwed(VpiState& state, std::uint16_t gateId) {
  std::uint16_t expected = gateId;
  return state.writeOwed.compare_exchange_strong(expected, NO_GATE, std::memory_order_acq_rel,
                                                 std::memory_order_acquire);
}

}  // namespace

void resetWriteHandshake(VpiState& state) {
  state.writeOwed.store(NO_GATE, std::memory_order_release);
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
  // Owed before the word is given up: an answer from here on finds it owed (or, before this,
  // still awaited), never neither.
  state.writeOwed.store(msgId, std::memory_order_release);
  std::uint32_t expected = msgId;
  if (state.writePending.compare_exchange_strong(expected, NO_GATE, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
    return NO_GATE;
  }
  // The receive thread posted at the last moment: `expected` holds its outcome, nothing is owed.
  takeOwed(state, msgId);
  releaseWrite(state);
  return expected;
}

std::uint32_t takeWriteOutcome(VpiState& state) {
  const std::uint32_t outcome = state.writePending.load(std::memory_order_acquire);
  releaseWrite(state);
  return outcome;
}

bool answerOwed(const VpiState& state, std::uint16_t gateId) {
  return state.writeOwed.load(std::memory_order_acquire) == gateId;
}

bool forgetOwedAnswer(VpiState& state, std::uint16_t gateId) {
  return takeOwed(state, gateId);
}

WriteAnswer postWriteOutcome(VpiState& state, std::uint16_t msgId, std::uint32_t outcome) {
  if (msgId >= GATE_TABLE_SIZE) return WriteAnswer::NONE;
  if (takeOwed(state, msgId)) return WriteAnswer::OWED;
  std::uint32_t expected = msgId;
  if (state.writePending.compare_exchange_strong(expected, outcome, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
    return WriteAnswer::POSTED;
  }
  // The write may have given up between the two looks: its answer is owed now.
  return takeOwed(state, msgId) ? WriteAnswer::OWED : WriteAnswer::NONE;
}

}  // namespace dedado
