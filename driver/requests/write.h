#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

// VPI_WRITE: writes the gate in the request's GateIoData.
std::int32_t writeGate(const VpiRequest& request);

}  // namespace dedado
