/*
 * Writes received readings into gate slots through store, and wraps the host's cook and put calls
 * that hand a gate's value on.
 */
#include "receive/gate_update.h"

#include "outside/host_runtime.h"
#include "state/tables.h"

namespace dedado {

void storeReplyValue(GateSlot& gate, std::uint32_t value, std::uint8_t statusByte) {
  store(gate.status, GATE_OK);
  store(gate.value, value);
  // FLAG_HAS_VALUE is set whatever the status byte holds.
  store(gate.flags, statusByte | FLAG_HAS_VALUE);
}

void storeReportedReading(GateSlot& gate, const ReportedReading& reading) {
  store(gate.rtuAddress, reading.rtuAddress);
  store(gate.msd, reading.msd);
  store(gate.dbVersion, reading.dbVersion);
  store(gate.value, reading.value);
  // Flags are written only when the reading carries them; otherwise the gate keeps its earlier
  // flags.
  if (reading.flags) store(gate.flags, *reading.flags);
  store(gate.status, GATE_OK);
}

void noteDatabaseVersion(VpiState& state, std::uint16_t rtuAddress, std::uint16_t dbVersion) {
  const std::size_t stale = markStaleGates(state, rtuAddress, dbVersion);
  // Nothing is logged when no gate was marked stale.
  if (stale == 0) return;
  err(host::LOG_NOTICE,
      "DedADO: RTU %d reports database version %d, gates learnt under another version wait for "
      "an MSD poll: %d",
      rtuAddress, dbVersion, static_cast<int>(stale));
}

double cookValue(const VpiState& state, std::uint16_t gateId, std::uint32_t value) {
  double cooked = 0.0;
  // The call's result code is not looked at; cooked starts at 0.0.
  Qel5Cook(state.clientId, gateId, value, &cooked);
  return cooked;
}

void putHostValue(const VpiState& state, std::uint16_t gateId, double cooked, std::int32_t time,
                  std::uint16_t milliseconds) {
  Qel5PutGateVal(state.clientId, gateId, host::PUT_VALUE_CODE, cooked, time, milliseconds);
}

void handToHost(const VpiState& state, std::uint16_t gateId, std::uint32_t value) {
  // Passes 0 seconds and 0 milliseconds, the same values as the untimed alarm path.
  putHostValue(state, gateId, cookValue(state, gateId, value), 0, 0);
}

}  // namespace dedado
