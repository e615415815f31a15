#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::int32_t MIN_POLL_PERIOD = 100;     // hundredths of a second
inline constexpr std::uint16_t DEFAULT_RBE_RATE = 3000;  // tenths of a second
inline constexpr std::size_t RECEIVE_STACK_SIZE = 0x8000;
inline constexpr std::size_t CLIENT_NAME_SIZE = 20;

// VPI_START: brings the instance in `request.state` to life and starts its receive thread. While
// that thread still runs, a second start is refused and changes nothing.
std::int32_t startDriver(const VpiRequest& request);

// The OpenBSI and table part of start-up: registration, network file version, defaults, tables
// reset and loaded from the MSD database, every gate pending. False when registration fails.
bool initInstance(VpiState& state);

// The host client's name for a driver number: false when it does not fit the name buffer.
bool formatClientName(std::int32_t driverNo, char (&name)[CLIENT_NAME_SIZE]);

}  // namespace dedado
