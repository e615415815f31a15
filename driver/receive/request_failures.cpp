#include "receive/request_failures.h"

#include "outside/host_runtime.h"
#include "receive/write_answer.h"
#include "state/write_handshake.h"

namespace dedado {

void handleTimeout(VpiState& state, std::uint16_t msgId) {
  if (msgId < GATE_TABLE_SIZE) store(state.gates[msgId].status, GATE_PENDING);
  err(host::LOG_NOTICE, "DedADO: Time Out for gate Id %d", msgId);
  answerWrite(state, msgId, WRITE_FAILED);
}

void handleCommError(VpiState& state, const ReceivedHeader& header) {
  const std::uint16_t gateId = header.msgId;
  if (gateId >= GATE_TABLE_SIZE) {
    err(host::LOG_NOTICE, "DedADO: Got Comm Error for msg_id %d (no gate), RTU %d in header",
        gateId, header.rtuAddress);
    return;
  }
  GateSlot& gate = state.gates[gateId];
  const std::uint16_t rtuAddress = load(gate.rtuAddress);
  err(host::LOG_NOTICE, "DedADO: Got Comm Error for RTU %d", rtuAddress);
  Qel5SetPlcCommStatus(state.clientId, state.driverNo, rtuAddress, 1, 1);
  store(gate.status, GATE_COMM_ERROR);
  answerWrite(state, gateId, WRITE_FAILED);
}

}  // namespace dedado
