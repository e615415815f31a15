#include "support/instance_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace dedado::test {

InstanceBlock::InstanceBlock() {
  void* memory = std::aligned_alloc(alignof(std::max_align_t), STATE_SIZE);
  if (memory == nullptr) throw std::bad_alloc();
  std::memset(memory, 0, STATE_SIZE);
  state_ = static_cast<VpiState*>(memory);
}

InstanceBlock::~InstanceBlock() {
  std::free(state_);
}

}  // namespace dedado::test
