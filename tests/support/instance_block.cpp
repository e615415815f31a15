#include "support/instance_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace dedado::test {

InstanceBlock::InstanceBlock() {
  // Aligned as the host's own allocation is; operator new, as Windows's C runtime has no
  // aligned_alloc.
  void* memory = ::operator new (STATE_SIZE, std::align_val_t{alignof(std::max_align_t)});
  std::memset(memory, 0, STATE_SIZE);
  state_ = static_cast<VpiState*>(memory);
}

InstanceBlock::~InstanceBlock() {
  ::operator delete (state_, std::align_val_t{alignof(std::max_align_t)});
}

}  // namespace dedado::test
