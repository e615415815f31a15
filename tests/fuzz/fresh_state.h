#pragma once
// Every input of a harness starts from the same state, so that an input's outcome never depends
// on the inputs run before it: the stand-ins reset (nothing queued, logged or recorded) and one
// instance block as start-up leaves it (zero-filled, tables reset, no write in flight), copied
// from a pristine block made once (a copy is far cheaper under coverage instrumentation than a
// reset of all 32768 slots).

#include <cstring>

#include "state/tables.h"
#include "state/write_handshake.h"
#include "support/instance_block.h"
#include "support/standin_reset.h"

namespace dedado::test {

inline VpiState& freshInstance() {
  static auto* pristine = [] {
    auto* block = new InstanceBlock();
    resetTables(block->state());
    resetWriteHandshake(block->state());
    return block;
  }();
  static auto* block = new InstanceBlock();  // the memory is reused, its contents never
  resetStandins();
  std::memcpy(block->raw(), pristine->raw(), STATE_SIZE);
  return block->state();
}

}  // namespace dedado::test
