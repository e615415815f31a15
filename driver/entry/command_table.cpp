/*
 * Routes each host request to its handler by command number through a fixed table of function
 * pointers. dispatchCommand rejects a null request, a number outside 0 to COMMAND_SLOTS-1, or an
 * empty slot before it calls anything.
 */
#include "entry/command_table.h"

#include "address/compile.h"
#include "entry/driver_info.h"
#include "lifecycle/start.h"
#include "lifecycle/stop.h"
#include "requests/read.h"
#include "requests/write.h"
#include "serial/port_commands.h"

namespace dedado {

namespace {

// Command 2 is accepted with nothing done, while refuse answers commands 4, 6 and 10.
std::int32_t doNothing(const VpiRequest& /*request*/) {
  return VPI_DONE;
}
std::int32_t refuse(const VpiRequest& /*request*/) {
  return VPI_REJECT;
}

}  // namespace

const std::array<CommandHandler, COMMAND_SLOTS> COMMAND_TABLE = {
    nullptr,         // 0
    startDriver,     // 1  VPI_START
    doNothing,       // 2
    compileAddress,  // 3  VPI_ADDRESS
    refuse,          // 4
    readGate,        // 5  VPI_READ
    refuse,          // 6
    writeGate,       // 7  VPI_WRITE
    nullptr,         // 8
    nullptr,         // 9
    refuse,          // 10
    stopDriver,      // 11 VPI_STOP
    portClose,       // 12 VPI_PORT_CLOSE
    portOpen,        // 13 VPI_PORT_OPEN
    fillDriverInfo,  // 14 VPI_INFO
    portSetup,       // 15 VPI_PORT_SETUP
};

std::int32_t dispatchCommand(const VpiRequest* request) {
  if (request == nullptr) return VPI_REJECT;
  const std::int32_t command = request->command;
  // The range check comes before the index, so a negative or large number from the host never
  // reads outside the table.
  if (command < 0 || command >= COMMAND_SLOTS) return VPI_REJECT;
  const CommandHandler handler = COMMAND_TABLE[static_cast<std::size_t>(command)];
  if (handler == nullptr) return VPI_REJECT;
  return handler(*request);
}

}  // namespace dedado
