/*
 * Wraps the serial line for the instance block. A port is opened from the block's name, settings
 * and flags, and whole-buffer transfers run on the block's handle; each transfer is reduced to 1
 * or 0.
 */
#include "serial/port_operations.h"

#include <cstring>

namespace dedado {

PortHandle PortOpenFromState(const SerialLine& line, const VpiState& state) {
  // Without a NUL inside the 12 bytes, the open would read the name past its end.
  if (std::memchr(state.portName, '\0', sizeof state.portName) == nullptr) return NO_PORT;
  PortHandle handle = NO_PORT;
  if (line.ComOpen(state.portName, state.portSettings, state.portFlags, handle) != COM_DONE) {
    return NO_PORT;
  }
  return handle;
}

std::int32_t PortWriteAll(const SerialLine& line, const VpiState& state, const std::uint8_t* bytes,
                          std::uint32_t count) {
  if (state.portHandle == NO_PORT) return 0;
  (void)line.ComPurge(state.portHandle);
  std::uint32_t written = 0;
  const bool whole =
      line.ComWrite(state.portHandle, bytes, count, &written) == COM_DONE && written == count;
  return whole ? 1 : 0;
}

std::int32_t PortReadAll(const SerialLine& line, const VpiState& state, std::uint8_t* buffer,
                         std::uint16_t count) {
  if (state.portHandle == NO_PORT) return 0;
  std::uint32_t got = 0;
  const bool whole =
      line.ComRead(state.portHandle, buffer, count, &got) == COM_DONE && got == count;
  return whole ? 1 : 0;
}

}  // namespace dedado
