#pragma once
// An instance block as a host allocates it: the size VPI_INFO reports, zero-filled.

#include <cstddef>
#include <memory>

#include "state/vpi_state.h"

namespace dedado::test {

class InstanceBlock {
 public:
  InstanceBlock();
  ~InstanceBlock();
  InstanceBlock(const InstanceBlock&) = delete;
  InstanceBlock& operator=(const InstanceBlock&) = delete;

  VpiState& state() { return *state_; }
  VpiState* operator->() { return state_; }
  void* raw() { return state_; }

 private:
  VpiState* state_;
};

}  // namespace dedado::test
