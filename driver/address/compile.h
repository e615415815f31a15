#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

// VPI_ADDRESS: compiles the gate address in the request's AddressData.
std::int32_t compileAddress(const VpiRequest& request);

}  // namespace dedado
