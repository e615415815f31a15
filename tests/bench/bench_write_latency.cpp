// Real time from a reply's arrival at OpenBSI to the return of the write that waits for it: the
// receive thread's poll (8 ms pauses while nothing is waiting), the decode, and the write's own
// 1 ms polls of its flag. Real time, real pauses: a started instance with its receive thread.

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <mutex>

#include "entry/command_table.h"
#include "host/host_runtime.h"
#include "openbsi/backend.h"
#include "openbsi/openbsi.h"
#include "platform/test_clock.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "wire/bsi_header.h"

namespace {

using namespace dedado;

// An RTU that accepts every write at once: the empty reply is waiting as soon as the write is
// sent, so the time until the write returns is the driver's own latency.
class AcceptingRtu final : public standin::bsi::Backend {
 public:
  std::int32_t registerMex(const std::string&) override { return 1; }
  std::int32_t unregisterMex() override { return 0; }
  std::int32_t netFileVersion(std::uint16_t& a, std::uint16_t& b) override {
    a = b = 1;
    return 1;
  }
  std::int32_t nodeByName(const std::string&, std::uint16_t& address) override {
    address = 7;
    return 1;
  }
  std::int32_t send(const standin::bsi::Header& header, std::span<const std::uint8_t>) override {
    standin::bsi::Received reply;
    reply.result = 1;
    reply.header = header;
    reply.header[8] = static_cast<std::uint8_t>(MSG_RDB_REPLY & 0xFF);
    reply.header[9] = static_cast<std::uint8_t>(MSG_RDB_REPLY >> 8);
    reply.data = {0x00, 0x00};
    std::lock_guard lock(mutex_);
    replies_.push_back(std::move(reply));
    return 1;
  }
  standin::bsi::Received receive() override {
    std::lock_guard lock(mutex_);
    if (replies_.empty()) return {};
    auto reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
  }
  std::int32_t routeAlarms(std::int32_t) override { return 1; }
  std::int32_t routeRbe(std::int32_t) override { return 1; }
  std::int32_t alarmThrottle(std::int32_t) override { return 1; }
  std::int32_t pendingMessages() override { return 0; }
  std::int32_t forceTimeSync() override { return 1; }

 private:
  std::mutex mutex_;
  std::deque<standin::bsi::Received> replies_;
};

void writeLatency(benchmark::State& run) {
  standin::host::reset();
  standin::bsi::reset();
  standin::clock::reset();  // real time
  standin::bsi::setBackend(std::make_shared<AcceptingRtu>());

  test::InstanceBlock block;
  VpiState* state = &block.state();
  StartData start{};
  start.active = 1;
  start.pollPeriod = 100;
  VpiRequest startRequest{state, VPI_START, 1, 0, &start};
  if (dispatchCommand(&startRequest) != VPI_DONE) {
    run.SkipWithError("start-up failed");
    return;
  }
  // Let the receive thread finish its own start (one second) before measuring.
  standin::clock::waitFor([] { return standin::bsi::counts().receive > 0; });
  state->gates[1234] = {0, 7, 0x0106, 0x7724, GATE_OK, 0x03};

  std::uint8_t cell[4] = {0x00, 0x00, 0xCC, 0x41};
  GateIoData io{};
  io.address = "RTU1:AI.VAL.X";
  io.kind = KIND_SIGNAL;
  io.key = 1234;
  io.gateType = GATE_ANALOG;
  io.value = cell;
  VpiRequest write{state, VPI_WRITE, 1, 0, &io};
  for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    if (dispatchCommand(&write) != VPI_DONE) run.SkipWithError("a write was not confirmed");
    standin::bsi::clearSent();
  }

  standin::host::requestStop();
  standin::host::waitForClientsRemoved(1);
  standin::bsi::setBackend(nullptr);
}
BENCHMARK(writeLatency)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
