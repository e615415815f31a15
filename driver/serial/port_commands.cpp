#include "serial/port_commands.h"

#include <cstring>

#include "serial/port_operations.h"

namespace dedado {

namespace {

// A newly opened port takes the place of the one the block holds. Only a device that can be
// opened twice (the null device) gets here with a port still held: that handle would otherwise
// be lost, open, so it is closed.
void holdPort(VpiState& state, const SerialLine& line, PortHandle handle) {
  if (state.portHandle != NO_PORT && state.portHandle != handle) {
    (void)line.ComClose(state.portHandle);
  }
  state.portHandle = handle;
  state.active = 1;
}

bool sameName(const char (&a)[12], const char (&b)[12]) {
  return std::strncmp(a, b, sizeof a) == 0;
}

}  // namespace

std::int32_t closePort(VpiState& state, const SerialLine& line) {
  if (state.portHandle == NO_PORT) return VPI_DONE;
  if (line.ComClose(state.portHandle) != COM_DONE) return VPI_COMM_FAIL;
  state.portHandle = NO_PORT;
  return VPI_DONE;
}

std::int32_t openPort(VpiState& state, const SerialLine& line) {
  const PortHandle handle = PortOpenFromState(line, state);
  if (handle == NO_PORT) return VPI_COMM_FAIL;
  holdPort(state, line, handle);
  return VPI_DONE;
}

std::int32_t setUpPort(VpiState& state, const PortData& data, const SerialLine& line) {
  if (data.pollPeriod != 0) state.pollPeriod = data.pollPeriod;
  if (!sameName(data.portName, state.portName) && state.portHandle != NO_PORT) {
    (void)closePort(state, line);
  }
  std::memcpy(state.portName, data.portName, sizeof state.portName);
  if (data.portSettings.baudRate != 0) state.portSettings = data.portSettings;

  const PortHandle handle = PortOpenFromState(line, state);
  if (handle == NO_PORT) return VPI_COMM_FAIL;
  holdPort(state, line, handle);
  (void)line.ComSetReadTimeout(handle, state.pollPeriod);
  return VPI_DONE;
}

std::int32_t portClose(const VpiRequest& request) {
  if (request.state == nullptr) return VPI_REJECT;
  return closePort(stateOf(request), systemLine());
}

std::int32_t portOpen(const VpiRequest& request) {
  if (request.state == nullptr) return VPI_REJECT;
  return openPort(stateOf(request), systemLine());
}

std::int32_t portSetup(const VpiRequest& request) {
  if (request.state == nullptr || request.data == nullptr) return VPI_REJECT;
  return setUpPort(stateOf(request), *static_cast<const PortData*>(request.data), systemLine());
}

}  // namespace dedado
