#pragma once
// The instance's port as a whole: opening the port the block names, and whole-buffer writes and
// reads on the open port.

#include <cstdint>

#include "serial/serial_line.h"
#include "state/vpi_state.h"

namespace dedado {

// Opens `portName` with `portSettings` and `portFlags`; NO_PORT when the open fails, or when the
// name has no terminating NUL within its 12 bytes. Looks neither at nor into `portHandle`.
PortHandle PortOpenFromState(const SerialLine& line, const VpiState& state);

// Drops pending input, then writes the bytes: 1 when all were written, else 0 (also when no port
// is open).
std::int32_t PortWriteAll(const SerialLine& line, const VpiState& state, const std::uint8_t* bytes,
                          std::uint32_t count);

// 1 when all `count` bytes were read before the read time-out, else 0 (also when no port is
// open).
std::int32_t PortReadAll(const SerialLine& line, const VpiState& state, std::uint8_t* buffer,
                         std::uint16_t count);

}  // namespace dedado
