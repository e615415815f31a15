// CPU time of decoding one reply: 35 analog elements in the 256-byte receive buffer, with every
// one of the 32768 gates bound to an RTU. "dense" binds them all to the replying RTU; "spread"
// binds them round-robin to 936 RTUs, so that each step to the next gate of the replying RTU
// scans 936 slots, the most a 35-gate reply can cost.

#include <benchmark/benchmark.h>

#include "host/host_runtime.h"
#include "openbsi/openbsi.h"
#include "platform/test_clock.h"
#include "receive/reply_apply.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "wire/bsi_header.h"
#include "wire/cursor.h"

namespace {

using namespace dedado;

constexpr std::uint16_t RTUS_SPREAD = 936;
constexpr int ELEMENTS = 35;

void decodeFullReply(benchmark::State& run, std::uint16_t rtus) {
  test::InstanceBlock block;
  VpiState* state = &block.state();
  resetTables(*state);
  standin::host::reset();
  for (std::uint32_t gate = 0; gate < GATE_TABLE_SIZE; ++gate) {
    state->gates[gate].rtuAddress = static_cast<std::uint16_t>(gate % rtus + 1);
    state->gates[gate].msd = static_cast<std::uint16_t>(gate + 1);  // known: no learning
  }
  // The reply to a block read of gate 0's RTU: error bytes, 35 analog values.
  wire::Writer header(std::span(state->rxHeader));
  header.u16(20).u8(1).u16(1).u8(FN_RDB).u16(0).u16(MSG_RDB_REPLY);
  wire::Writer body(std::span(state->rxData));
  body.u8(0x80).u8(ELEMENTS);
  for (int i = 0; i < ELEMENTS; ++i) body.u8(0).u8(0x02).u32(0x41CC0000);

  std::int64_t decoded = 0;
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    applyReply(*state, decodeBsiHeader(state->rxHeader), state->rxData);
    if (++decoded % 1024 == 0) standin::host::clearPutValues();
  }
  run.SetItemsProcessed(decoded * ELEMENTS);
}

void decodeDense(benchmark::State& run) {
  decodeFullReply(run, 1);
}
void decodeSpread(benchmark::State& run) {
  decodeFullReply(run, RTUS_SPREAD);
}
BENCHMARK(decodeDense);
BENCHMARK(decodeSpread);

}  // namespace
