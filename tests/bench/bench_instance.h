#pragma once
// An instance block as a host allocates it (the reported size, zero-filled), for the benchmarks.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "state/vpi_state.h"

namespace dedado::bench {

struct FreeBlock {
  void operator()(VpiState* block) const { std::free(block); }
};
using Block = std::unique_ptr<VpiState, FreeBlock>;

inline Block newBlock() {
  void* memory = std::aligned_alloc(64, STATE_SIZE);
  if (memory != nullptr) std::memset(memory, 0, STATE_SIZE);
  return Block(static_cast<VpiState*>(memory));
}

}  // namespace dedado::bench
