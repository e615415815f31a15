#pragma once
// Resolving an RTU name to its network address through OpenBSI.

#include <cstdint>
#include <optional>

namespace dedado {

inline constexpr std::int32_t BSI_NODE_FOUND = 1;

// The RTU's network address, or nullopt when OpenBSI does not know the name; that case is logged
// with the name and OpenBSI's result, as the operator needs both to fix the network file or the
// gate's address. An address of 0 or 0xFFFF is refused too (logged): the driver's tables use both
// to mean "no RTU".
std::optional<std::uint16_t> resolveRtuName(const char* name);

}  // namespace dedado
