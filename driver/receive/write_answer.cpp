#include "receive/write_answer.h"

#include "outside/host_runtime.h"
#include "state/write_handshake.h"

namespace dedado {

void answerWrite(VpiState& state, std::uint16_t gateId, std::uint32_t outcome) {
  if (postWriteOutcome(state, gateId, outcome) == WriteAnswer::OWED) {
    err(host::LOG_NOTICE,
        "DedADO: Late answer for gate %d, its write had given up: taken for nothing", gateId);
  }
}

}  // namespace dedado
