#pragma once
// The gate of a signal that an alarm or RBE report names: by RTU address, MSD and database version
// in the gate table, or else by name through the host.

#include <cstddef>
#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

// The gate bound to the RTU that learnt the MSD under the database version (see findGateByMsd);
// when there is none and `signalName` is given (nullptr: none), the gate the host knows by the
// address text of the RTU's stored name joined to the signal name. -1 when none is found; a host
// miss, a text too long to ask for and a host id outside the gate table are logged.
std::int32_t findReportedGate(const VpiState& state, std::uint16_t rtuAddress, std::uint16_t msd,
                              std::uint16_t dbVersion, const char* signalName);

// The longest signal name the look-up by name can join to an RTU name in its 52-byte tag buffer.
inline constexpr std::size_t FIND_GATE_TEXT_MAX = 46;

}  // namespace dedado
