// A received message, as the receive thread takes it: the header read once, the dispatch by type
// and the reply, alarm and RBE parse and apply steps with the answers they send, on any header and
// body OpenBSI might deliver into the instance block.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fresh_state.h"
#include "receive/receive_thread.h"
#include "wire/bsi_header.h"
#include "wire/cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  VpiState& state = test::freshInstance();
  registerRtu(state, 7, "RTU1:AI.X.Y");
  registerRtu(state, 9, "R9:AI.X.Y");
  standin::host::defineGate({.id = 41, .name = "byName", .address = "R9:AI.X.Y"});
  for (std::uint32_t gate = 0; gate < 40; ++gate) {
    state.gates[gate].rtuAddress = gate % 4 == 0 ? 9 : 7;
    state.gates[gate].msd = static_cast<std::uint16_t>(gate % 3 == 0 ? 0 : gate + 0x40);
  }
  state.rbeRate = 3000;
  // A write awaits gate 5 (the decoders may post its outcome).
  claimWrite(state, 5);

  // The first 20 bytes are the header, the rest the body, over the buffer as the receive thread
  // leaves it before each receive: filled with 0xFF.
  std::memset(state.rxHeader, 0, sizeof state.rxHeader);
  clearReceiveBuffer(state);
  const std::size_t headerBytes = std::min(size, sizeof state.rxHeader);
  std::memcpy(state.rxHeader, data, headerBytes);
  std::memcpy(state.rxData, data + headerBytes, std::min(size - headerBytes, sizeof state.rxData));
  handleReceiveResult(state, bsi::RX_MESSAGE);

  // Whatever arrived, the word holds the awaited gate or an outcome; an alarm or RBE report
  // touches no gate but those the harness bound or the host's gate 41 (a reply's first element
  // lands on whatever gate its msgId names).
  const std::uint32_t word = state.writePending.load();
  if (word != 5 && word != WRITE_DONE && word != WRITE_REFUSED) __builtin_trap();
  if (wire::loadU16(&state.rxHeader[8]) != MSG_RDB_REPLY) {
    for (std::uint32_t gate = 42; gate < 64; ++gate) {
      if (load(state.gates[gate].status) != GATE_PENDING) __builtin_trap();
    }
  }
  return 0;
}
