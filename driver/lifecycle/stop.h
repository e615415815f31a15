#pragma once

#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

// VPI_STOP: ends the OpenBSI registration. The receive thread and the host client stay; the
// thread ends when the host's message wait says so.
std::int32_t stopDriver(const VpiRequest& request);

}  // namespace dedado
