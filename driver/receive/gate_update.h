#pragma once
// The one step every decoder of RTU messages ends in: a reading's fields stored into its gate
// slot (each field through atomic_ref, for the host's thread reads the same slot) and the value
// handed to the host. The decoders differ in the order of their stores: a reply stores `status`
// first, an alarm or RBE report last; each keeps its own.

#include <cstdint>
#include <optional>

#include "state/vpi_state.h"

namespace dedado {

// A reply's value: status GATE_OK, then the value, then the flags (the RTU's status byte with
// FLAG_HAS_VALUE set).
void storeReplyValue(GateSlot& gate, std::uint32_t value, std::uint8_t statusByte);

// A signal an alarm or RBE report names: where it lives and what it holds now.
struct ReportedReading {
  std::uint16_t rtuAddress = 0;
  std::uint16_t msd = 0;
  std::uint16_t dbVersion = 0;
  std::uint32_t value = 0;
  std::optional<std::uint8_t> flags;  // stored as given; none: the gate's flags stay
};

// rtuAddress, msd, dbVersion, value, flags (when given), then status GATE_OK.
void storeReportedReading(GateSlot& gate, const ReportedReading& reading);

// A report of the RTU carries database version `dbVersion`: its gates that learnt their MSDs under
// another version are set pending (see markStaleGates), and a line says how many, once they were
// set.
void noteDatabaseVersion(VpiState& state, std::uint16_t rtuAddress, std::uint16_t dbVersion);

// The host's cooked value of a raw value of the gate.
double cookValue(const VpiState& state, std::uint16_t gateId, std::uint32_t value);

// The host takes a cooked value; `time` and `milliseconds` are 0 for a value without time stamp.
void putHostValue(const VpiState& state, std::uint16_t gateId, double cooked, std::int32_t time,
                  std::uint16_t milliseconds);

// Cooks the value and hands it to the host without time stamp.
void handToHost(const VpiState& state, std::uint16_t gateId, std::uint32_t value);

}  // namespace dedado
