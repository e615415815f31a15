#pragma once
// Every input of a harness starts from the same state, so that an input's outcome never depends
// on the inputs run before it: the stand-ins reset (nothing queued, logged or recorded) and one
// instance block zero-filled, with its tables and write handshake as start-up leaves them.

#include <cstring>

#include "state/tables.h"
#include "state/write_handshake.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado::test {

inline VpiState& freshInstance() {
  static auto* block = new InstanceBlock();  // the memory is reused, its contents never
  resetStandins();
  std::memset(block->raw(), 0, STATE_SIZE);
  VpiState& state = block->state();
  resetTables(state);
  resetWriteHandshake(state);
  return state;
}

}  // namespace dedado::test
