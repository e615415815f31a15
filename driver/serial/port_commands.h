#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

std::int32_t portClose(const VpiRequest& request);  // VPI_PORT_CLOSE
std::int32_t portOpen(const VpiRequest& request);   // VPI_PORT_OPEN
std::int32_t portSetup(const VpiRequest& request);  // VPI_PORT_SETUP

}  // namespace dedado
