#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

// VPI_READ: reads the gate in the request's GateIoData.
std::int32_t readGate(const VpiRequest& request);

}  // namespace dedado
