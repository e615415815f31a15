#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/vpi.h"

namespace dedado {

inline constexpr std::int32_t DRIVER_CODE = 70;
inline constexpr std::size_t BANNER_LENGTH = 385;

extern const char DRIVER_TITLE[];
extern const char DRIVER_BANNER[];  // code page 437, BANNER_LENGTH bytes and a NUL

// VPI_INFO: fills the driver information record at `data`; needs no instance block.
std::int32_t fillDriverInfo(const VpiRequest& request);

}  // namespace dedado
