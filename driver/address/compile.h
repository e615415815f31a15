#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

// VPI_ADDRESS: compiles the gate address in the request's AddressData into the RTU address, kind
// and key that the host hands back with every read and write of the gate. VPI_DONE when the
// address is accepted, VPI_REJECT when it is refused; a refusal keeps the outputs it has written.
std::int32_t compileAddress(const VpiRequest& request);

}  // namespace dedado
