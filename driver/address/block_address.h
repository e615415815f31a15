#pragma once
// The numbers of a block address: "!B", the first gate id in the five characters from the third
// on, and the count from the eighth character on ("!B00100 5", or "!B  100 5").

#include <cstdint>
#include <optional>

#include "address/address_text.h"

namespace dedado {

struct BlockAddress {
  std::int32_t firstGate;  // 0 to 32767
  std::int32_t count;      // at most BLOCK_MAX_GATES
};

// nullopt when either number is missing or out of range.
std::optional<BlockAddress> parseBlockAddress(const AddressText& text);

// The key a block gate compiles to: first gate id in the low 16 bits, count in the high 16 bits.
constexpr std::int32_t blockKey(const BlockAddress& block) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(block.firstGate) +
                                   static_cast<std::uint32_t>(block.count) * 65536u);
}

}  // namespace dedado
