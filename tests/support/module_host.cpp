#include "support/module_host.h"

#include <ranges>

#include "openbsi/openbsi.h"
#include "platform/test_clock.h"
#include "state/message_ids.h"

namespace dedado::test {

void ModuleHostTest::SetUp() {
  StandinTest::SetUp();
  ASSERT_TRUE(module_.loaded()) << module_.error();
}

void ModuleHostTest::TearDown() {
  stopInstance();
  standin::bsi::setBackend(nullptr);
  StandinTest::TearDown();
}

void ModuleHostTest::defineGates(const std::vector<GateSpec>& gates) {
  for (const auto& g : gates) {
    const std::string name = "G" + std::to_string(g.id);
    standin::host::defineGate({.id = g.id, .name = name, .address = g.address, .type = g.type});
    // Redefining an id resets its HostGate but keeps the id's first place in order_.
    if (!gates_.contains(g.id)) order_.push_back(g.id);
    tools::HostGate& gate = gates_[g.id];
    gate = {};
    gate.id = g.id;
    gate.name = name;
    gate.address = g.address;
    gate.type = g.type;
  }
}

void ModuleHostTest::startAndCompile() {
  standin::clock::expectThreads(1);
  ASSERT_EQ(host_.start(100), VPI_DONE);
  for (const std::int32_t id : order_) {
    ASSERT_EQ(host_.compile(gates_.at(id)), VPI_DONE) << gates_.at(id).address;
  }
}

void ModuleHostTest::freshBlock() {
  block_ = std::make_unique<InstanceBlock>();
  host_.useBlock(block_->raw());
}

bool ModuleHostTest::running() {
  // Any value other than 1 counts as not running.
  return block_->state().receiveRunning.load(std::memory_order_acquire) == 1;
}

void ModuleHostTest::stopInstance() {
  // Returns at once when the instance is not running, so TearDown can call it after a test that
  // stopped it or never started it.
  if (!running()) return;
  standin::host::requestStop();
  EXPECT_TRUE(standin::clock::waitFor([this] { return !running(); }));
}

std::vector<standin::host::PutValue> ModuleHostTest::putsOf(std::int32_t gate) {
  std::vector<standin::host::PutValue> puts;
  for (const auto& put : standin::host::putValues()) {
    if (put.gateId == gate) puts.push_back(put);
  }
  return puts;
}

std::vector<double> ModuleHostTest::valuesOf(std::int32_t gate) {
  std::vector<double> values;
  for (const auto& put : putsOf(gate)) values.push_back(put.value);
  return values;
}

bool ModuleHostTest::valueArrives(std::int32_t gate, std::size_t seen) {
  // The puts are counted again on each poll; with seen 2 the wait ends once a third value has been
  // handed over.
  return standin::clock::waitFor([&] { return putsOf(gate).size() > seen; });
}

void ModuleHostTest::readAndSettle(std::int32_t gate) {
  // The count is taken before the read so that a value handed over earlier cannot satisfy the
  // wait.
  const std::size_t seen = putsOf(gate).size();
  read(gate);
  ASSERT_TRUE(valueArrives(gate, seen)) << "gate " << gate;
}

std::vector<std::uint8_t> ModuleHostTest::lastRequestTo(std::uint16_t gateId) {
  const auto sent = standin::bsi::sent();
  // Newest first, so the first match is the last request sent to that gate.
  for (const auto& it : std::ranges::reverse_view(sent)) {
    if (gateOfMsgId(it.msgId()) == gateId) return it.data;
  }
  return {};
}

std::vector<std::string> ModuleHostTest::logSince(std::size_t from) {
  std::vector<std::string> lines;
  const auto log = standin::host::log();
  for (std::size_t i = from; i < log.size(); ++i) lines.push_back(log[i].text);
  return lines;
}

void ModuleHostTest::idleUntil(std::uint64_t until) {
  standin::clock::wakeAt(until);
  // The clock is asked to wake at until, then the test waits until its time has reached it.
  ASSERT_TRUE(standin::clock::waitFor([until] { return standin::clock::now() >= until; }));
}

void ModuleHostTest::idle(std::uint64_t milliseconds) {
  idleUntil(standin::clock::now() + milliseconds);
}

}  // namespace dedado::test
