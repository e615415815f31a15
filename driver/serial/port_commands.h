#pragma once
// The host's port commands: close, open and set up the instance's serial port. They run on the
// host's thread only, touch nothing but the block's port fields, and write no log line.

#include <cstdint>

#include "outside/vpi.h"
#include "serial/serial_line.h"
#include "state/vpi_state.h"

namespace dedado {

std::int32_t portClose(const VpiRequest& request);  // VPI_PORT_CLOSE
std::int32_t portOpen(const VpiRequest& request);   // VPI_PORT_OPEN
std::int32_t portSetup(const VpiRequest& request);  // VPI_PORT_SETUP

// The same on a line of the caller's choice.

// Closes the open port, if any: VPI_DONE, or VPI_COMM_FAIL with the port still open.
std::int32_t closePort(VpiState& state, const SerialLine& line);
// Opens the port last set up, with its settings and the block's port flags; the read time-out
// is the open's own. VPI_DONE, or VPI_COMM_FAIL with the block unchanged.
std::int32_t openPort(VpiState& state, const SerialLine& line);
// Takes the poll period (unless 0), the name and the line settings (unless the baud rate is 0),
// closes the open port when the name changes, opens the port and sets its read time-out from
// the poll period. VPI_DONE or VPI_COMM_FAIL; the new values stay stored either way.
std::int32_t setUpPort(VpiState& state, const PortData& data, const SerialLine& line);

}  // namespace dedado
