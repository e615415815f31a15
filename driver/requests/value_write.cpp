#include <array>
#include <string_view>

#include "outside/host_runtime.h"
#include "requests/envelope.h"
#include "requests/gate_io.h"
#include "requests/request_layouts.h"
#include "requests/write_paths.h"
#include "state/write_handshake.h"

namespace dedado {

namespace {

// The write code for the kind and the value cell; 0 for a kind that writes nothing.
std::uint8_t writeCodeOf(const GateIoData& io, bool on) {
  switch (io.kind) {
    case KIND_SIGNAL:
      if (io.gateType == GATE_LOGICAL) return on ? WR_LOGICAL_ON : WR_LOGICAL_OFF;
      return WR_ANALOG;
    case KIND_BIT_M:
      return on ? WR_M_SET : WR_M_CLEAR;
    case KIND_BIT_A:
      return on ? WR_A_SET : WR_A_CLEAR;
    case KIND_BIT_C:
      return on ? WR_C_SET : WR_C_CLEAR;
    case KIND_BIT_Q:
      return on ? WR_Q_SET : WR_Q_CLEAR;
    default:
      return 0;
  }
}

// After a confirmed bit write the slot shows the new state at once. The receive thread may store
// the flags of the same slot; an atomic read-modify-write keeps its bits.
void updateBit(GateSlot& slot, std::int32_t kind, bool on) {
  std::atomic_ref<std::uint8_t> flags(slot.flags);
  const std::uint8_t bit = flagOfKind(kind);
  if (on) {
    flags.fetch_or(bit, std::memory_order_relaxed);
  } else {
    flags.fetch_and(static_cast<std::uint8_t>(~bit), std::memory_order_relaxed);
  }
}

}  // namespace

std::int32_t writeValue(VpiState& state, const GateIoData& io) {
  GateSlot* slot = gateOfKey(state, io.key);
  if (slot == nullptr) return refuseKey(io.key);
  if (io.value == nullptr) return VPI_REJECT;

  // The state written, taken once: the host may change its cell while the write waits.
  const bool on = cellState(io.value) != 0;
  const std::uint8_t code = writeCodeOf(io, on);
  const std::span<const std::uint8_t, ANALOG_VALUE_SIZE> value(io.value, ANALOG_VALUE_SIZE);
  std::array<std::uint8_t, SINGLE_BY_NAME_BUFFER> buffer{};
  wire::Writer request(buffer);
  const std::uint16_t msd = load(slot->msd);
  std::string_view byName;  // the signal's name, for a write by name
  if (msd == 0) {
    const auto name = signalNameOf(io.address);
    if (!name || !buildWriteByName(request, *name, code, value)) {
      err(host::LOG_NOTICE, "DedADO: No signal name fits a write request for gate %d", io.key);
      return VPI_REJECT;
    }
    byName = *name;
  } else {
    if (!buildWriteByMsd(request, load(slot->dbVersion), msd, code, value)) {
      return refuseUnfit("write", io.key);
    }
  }

  // One write in flight per instance: the handshake is claimed before the send, so that an answer
  // decoded before BSISendData returns is already awaited.
  const auto msgId = static_cast<std::uint16_t>(io.key);
  if (!claimWrite(state, msgId)) {
    err(host::LOG_NOTICE, "DedADO: Write to gate %d refused, another write is in flight", io.key);
    return VPI_REJECT;
  }
  // An answer still owed to an earlier write of this gate would be taken for this write's own.
  if (answerOwed(state, msgId)) {
    err(host::LOG_TRACE, "DedADO: Write to gate %d waits for the answer to its earlier write",
        io.key);
    if (!awaitOwedAnswer(state, msgId)) {
      err(host::LOG_NOTICE,
          "DedADO: Write to gate %d: its earlier write's answer did not come, sent all the same",
          io.key);
    }
  }
  const Sender sender = io.kind == KIND_SIGNAL ? Sender::Write : Sender::BitWrite;
  const auto outcome = sendRequest(state, sender, load(slot->rtuAddress), msgId, request.written());
  if (outcome.result != VPI_DONE) {
    releaseWrite(state);
    return VPI_COMM_FAIL;
  }
  // Said of a signal write by name that was claimed and sent, not of one refused or not sent.
  if (!byName.empty() && io.kind == KIND_SIGNAL) {
    err(host::LOG_TRACE, " DedADO: First time Write addr %.*s", static_cast<int>(byName.size()),
        byName.data());
  }

  switch (waitForWriteOutcome(state, msgId)) {
    case WRITE_DONE:
      if (isBitKind(io.kind)) updateBit(*slot, io.kind, on);
      return VPI_DONE;
    case WRITE_REFUSED:
      return VPI_REJECT;
    case WRITE_FAILED:
      return VPI_COMM_FAIL;
    default:
      // Reported as a failure: the RTU never confirmed the value.
      err(host::LOG_NOTICE, "DedADO: Write to gate %d got no reply in time", io.key);
      return VPI_COMM_FAIL;
  }
}

}  // namespace dedado
