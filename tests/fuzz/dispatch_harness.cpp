// The message dispatcher on any header and body OpenBSI might deliver into the instance block.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "receive/dispatch.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "support/standins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  static test::InstanceBlock* block = [] {
    test::resetStandins();
    auto* b = new test::InstanceBlock();
    resetTables(b->state());
    registerRtu(b->state(), 7, "RTU1:AI.X.Y");
    for (std::uint32_t gate = 0; gate < 40; ++gate) b->state().gates[gate].rtuAddress = 7;
    return b;
  }();

  // The first 20 bytes are the header, the rest the body; the block keeps no earlier message.
  VpiState& state = block->state();
  std::memset(state.rxHeader, 0, sizeof state.rxHeader);
  std::memset(state.rxData, 0, sizeof state.rxData);
  const std::size_t headerBytes = std::min(size, sizeof state.rxHeader);
  std::memcpy(state.rxHeader, data, headerBytes);
  std::memcpy(state.rxData, data + headerBytes, std::min(size - headerBytes, sizeof state.rxData));
  dispatchMessage(state);
  standin::host::clearLog();
  standin::host::clearPutValues();
  standin::bsi::clearSent();
  return 0;
}
