#pragma once

#include <array>
#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

using CommandHandler = std::int32_t (*)(const VpiRequest& request);

// Slot n handles command n; empty slots (0, 8, 9) hold nullptr and are never called.
extern const std::array<CommandHandler, COMMAND_SLOTS> COMMAND_TABLE;

// The entry point's whole logic: the handler of the request's slot, or VPI_REJECT for an empty
// slot or a number outside the table.
std::int32_t dispatchCommand(const VpiRequest* request);

}  // namespace dedado
