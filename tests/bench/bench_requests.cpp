// CPU time of a single read by MSD and of a write by MSD through the command table, with the
// stand-ins answering at once and the pauses on the test clock (they take no time).

#include <benchmark/benchmark.h>

#include <array>

#include "entry/command_table.h"
#include "host/host_runtime.h"
#include "openbsi/openbsi.h"
#include "platform/test_clock.h"
#include "state/tables.h"
#include "state/write_handshake.h"
#include "support/instance_block.h"

namespace {

using namespace dedado;

struct Instance {
  Instance() : state(&block.state()) {
    resetTables(*state);
    resetWriteHandshake(*state);
    standin::host::reset();
    standin::bsi::reset();
    standin::clock::reset();
    standin::clock::useTestClock(true);
  }
  test::InstanceBlock block;
  VpiState* state;
};

// The stand-in keeps every message sent; drop them now and then so memory stays flat.
void dropRecords(std::int64_t iteration) {
  if (iteration % 4096 == 0) {
    standin::bsi::clearSent();
    standin::clock::clearPauses();
  }
}

void singleReadByMsd(benchmark::State& run) {
  Instance instance;
  instance.state->gates[1234] = {0x41CC0000, 7, 0x0106, 0x7724, GATE_OK, 0x03};
  std::array<std::uint8_t, 4> cell{};
  GateIoData io{};
  io.address = "RTU1:AI.VAL.X";
  io.kind = KIND_SIGNAL;
  io.key = 1234;
  io.value = cell.data();
  VpiRequest request{instance.state, VPI_READ, 1, 0, &io};
  std::int64_t i = 0;
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    benchmark::DoNotOptimize(dispatchCommand(&request));
    dropRecords(++i);
  }
}
BENCHMARK(singleReadByMsd);

void analogWriteByMsd(benchmark::State& run) {
  Instance instance;
  VpiState* state = instance.state;
  state->gates[1234] = {0x41CC0000, 7, 0x0106, 0x7724, GATE_OK, 0x03};
  // The RTU's answer arrives during the first pause of the wait.
  standin::clock::setPauseHook(
      [state](std::uint32_t, std::size_t) { postWriteOutcome(*state, 1234, WRITE_DONE); });
  std::array<std::uint8_t, 4> cell = {0x00, 0x00, 0xCC, 0x41};
  GateIoData io{};
  io.address = "RTU1:AI.VAL.X";
  io.kind = KIND_SIGNAL;
  io.key = 1234;
  io.gateType = GATE_ANALOG;
  io.value = cell.data();
  VpiRequest request{instance.state, VPI_WRITE, 1, 0, &io};
  std::int64_t i = 0;
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    if (dispatchCommand(&request) != VPI_DONE) run.SkipWithError("a write was not confirmed");
    dropRecords(++i);
  }
}
BENCHMARK(analogWriteByMsd);

}  // namespace

BENCHMARK_MAIN();
