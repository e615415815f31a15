#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

// VPI_START: brings the instance in `request.state` to life.
std::int32_t startDriver(const VpiRequest& request);

}  // namespace dedado
