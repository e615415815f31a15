/*
 * Hands a reply's write outcome to the handshake and logs when the write it was owed had already
 * given up.
 */
#include "receive/write_answer.h"

#include "outside/host_runtime.h"
#include "state/write_handshake.h"

namespace dedado {

void answerWrite(VpiState& state, std::uint16_t msgId, std::uint32_t outcome) {
  if (postWriteOutcome(state, msgId, outcome) == WriteAnswer::OWED) {
    err(host::LOG_NOTICE,
        "DedADO: Late answer for gate %d, its write had given up: taken for nothing", msgId);
  }
}

}  // namespace dedado
