/*
 * Turns OpenBSI's time-outs and communication errors into gate states, host reports and write
 * answers for the gate whose id the failed request's msgId carries.
 */
#include "receive/request_failures.h"

#include "outside/host_runtime.h"
#include "receive/write_answer.h"
#include "state/message_ids.h"
#include "state/write_handshake.h"

namespace dedado {

void handleTimeout(VpiState& state, std::uint16_t msgId) {
  if (msgId == MSG_ID_RBE) {
    err(host::LOG_NOTICE, "DedADO: Time Out for gate Id %d", msgId);
    answerWrite(state, msgId, WRITE_FAILED);
    return;
  }
  const std::uint16_t gateId = gateOfMsgId(msgId);
  // Pending: the gate is left to wait for a new reply rather than keeping its previous state.
  store(state.gates[gateId].status, GATE_PENDING);
  err(host::LOG_NOTICE, "DedADO: Time Out for gate Id %d", gateId);
  // Only the write's own message answers it: a read by name of the same gate does not.
  answerWrite(state, msgId, WRITE_FAILED);
}

void handleCommError(VpiState& state, const ReceivedHeader& header) {
  // The RBE id has no gate and so no RTU in the gate table, so this case is only logged and
  // answers no write.
  if (header.msgId == MSG_ID_RBE) {
    err(host::LOG_NOTICE, "DedADO: Got Comm Error for msg_id %d (no gate), RTU %d in header",
        header.msgId, header.rtuAddress);
    return;
  }
  const std::uint16_t gateId = gateOfMsgId(header.msgId);
  GateSlot& gate = state.gates[gateId];
  const std::uint16_t rtuAddress = load(gate.rtuAddress);
  err(host::LOG_NOTICE, "DedADO: Got Comm Error for RTU %d", rtuAddress);
  // The RTU reported comes from the gate table, never from the header.
  Qel5SetPlcCommStatus(state.clientId, state.driverNo, rtuAddress, 1, 1);
  store(gate.status, GATE_COMM_ERROR);
  answerWrite(state, header.msgId, WRITE_FAILED);
}

}  // namespace dedado
