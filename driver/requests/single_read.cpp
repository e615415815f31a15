/*
 * Reads one gate. While the slot has no MSD it builds a read by name, otherwise a read by MSD, and
 * sends it under the SingleRead policy. On success it answers from the gate table, not from the
 * reply.
 */
#include <array>

#include "outside/host_runtime.h"
#include "requests/envelope.h"
#include "requests/gate_io.h"
#include "requests/read_paths.h"
#include "requests/request_layouts.h"
#include "state/message_ids.h"

namespace dedado {

std::int32_t singleRead(VpiState& state, const GateIoData& io) {
  GateSlot* slot = gateOfKey(state, io.key);
  if (slot == nullptr) return refuseKey(io.key);

  std::array<std::uint8_t, SINGLE_BY_NAME_BUFFER> buffer{};
  wire::Writer request(buffer);
  const std::uint16_t msd = load(slot->msd);
  auto msgId = static_cast<std::uint16_t>(io.key);
  // MSD 0 takes the name path, and the message id becomes byNameMsgId of the gate key instead of
  // the bare key.
  if (msd == 0) {
    msgId = byNameMsgId(msgId);
    const auto name = signalNameOf(io.address);
    if (!name || !buildReadByName(request, *name)) {
      err(host::LOG_NOTICE, "DedADO: No signal name fits a read request for gate %d", io.key);
      return VPI_REJECT;
    }
    err(host::LOG_TRACE, " DedADO: First time read addr %.*s", static_cast<int>(name->size()),
        name->data());
  } else {
    const std::array<std::uint16_t, 1> msds = {msd};
    if (!buildReadByMsd(request, load(slot->dbVersion), msds)) return refuseUnfit("read", io.key);
  }

  const auto outcome =
      sendRequest(state, Sender::SingleRead, load(slot->rtuAddress), msgId, request.written());
  if (outcome.result != VPI_DONE) {
    // The next reads answer with the failure until a reply arrives.
    store(slot->status, outcome.result);
    return outcome.result;
  }
  // A successful send returns whatever status and value the slot holds at this moment, through
  // answerFromGate.
  return answerFromGate(*slot, KIND_SIGNAL, io.value);
}

}  // namespace dedado
