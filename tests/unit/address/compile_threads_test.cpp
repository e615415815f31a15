// Two driver instances compiling at once on two host threads: each compile works on its own copy
// of the address text, so neither sees the other's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "entry/command_table.h"
#include "state/tables.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

struct Expected {
  const char* address;
  std::uint16_t gateId;
  std::int32_t gateType;
  std::int32_t kind;
  std::int32_t rtuAddress;
  std::int32_t key;
  std::int32_t valueBits;
};

// Compiles the same address `rounds` times on one instance; answers how many compiles differed
// from the expected outcome.
int compileRepeatedly(test::InstanceBlock& block, const Expected& expected, int rounds) {
  int wrong = 0;
  for (int round = 0; round < rounds; ++round) {
    AddressData data{};
    data.address = expected.address;
    data.gateId = expected.gateId;
    data.gateType = expected.gateType;
    data.key = -1;
    VpiRequest request{block.raw(), VPI_ADDRESS, 0, 0, &data};
    const bool right = dispatchCommand(&request) == VPI_DONE && data.kind == expected.kind &&
                       data.rtuAddress == expected.rtuAddress && data.key == expected.key &&
                       data.valueBits == expected.valueBits;
    if (!right) ++wrong;
  }
  return wrong;
}

// OpenBSI answering name look-ups from the scripted backend, after running `onLookup` on the
// calling thread: a test makes another thread compile while this compile is inside its look-up.
class InterleavingBackend final : public standin::bsi::Backend {
 public:
  InterleavingBackend(std::shared_ptr<standin::bsi::Scripted> inner,
                      std::function<void(const std::string&)> onLookup)
      : inner_(std::move(inner)), onLookup_(std::move(onLookup)) {}

  std::int32_t nodeByName(const std::string& name, std::uint16_t& address) override {
    onLookup_(name);
    return inner_->nodeByName(name, address);
  }
  std::int32_t registerMex(const std::string& name) override { return inner_->registerMex(name); }
  std::int32_t unregisterMex() override { return inner_->unregisterMex(); }
  std::int32_t netFileVersion(std::uint16_t& first, std::uint16_t& second) override {
    return inner_->netFileVersion(first, second);
  }
  std::int32_t send(const standin::bsi::Header& header,
                    std::span<const std::uint8_t> data) override {
    return inner_->send(header, data);
  }
  standin::bsi::Received receive() override { return inner_->receive(); }
  std::int32_t routeAlarms(std::int32_t on) override { return inner_->routeAlarms(on); }
  std::int32_t routeRbe(std::int32_t on) override { return inner_->routeRbe(on); }
  std::int32_t alarmThrottle(std::int32_t value) override { return inner_->alarmThrottle(value); }
  std::int32_t pendingMessages() override { return inner_->pendingMessages(); }
  std::int32_t forceTimeSync() override { return inner_->forceTimeSync(); }

 private:
  std::shared_ptr<standin::bsi::Scripted> inner_;
  std::function<void(const std::string&)> onLookup_;
};

// Two instances and two addresses of different lengths and forms, so that one compile reading
// the other's text would find another RTU name, another kind or no ':' at all.
class CompileThreads : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    bsi()->addNode("RTU1", 7);
    bsi()->addNode("STATION22", 0x0222);
    resetTables(first.state());
    resetTables(second.state());
  }

  test::InstanceBlock first;
  test::InstanceBlock second;
  const Expected signal = {"rtu1:ai.value.x", 17, GATE_ANALOG, KIND_SIGNAL, 7, 17, 32};
  const Expected poll = {"!!station22 poll", 18, GATE_LOGICAL, KIND_POLL, 0x0222, -1, 16};
};

// The second instance's whole compile runs on another thread while the first compile waits in
// its RTU look-up: the first compile must still see its own text afterwards.
TEST_F(CompileThreads, CompileOnAnotherThreadDuringALookUpLeavesThisCompileAlone) {
  int wrongSecond = -1;
  standin::bsi::setBackend(
      std::make_shared<InterleavingBackend>(bsi(), [&](const std::string& name) {
        if (name != "RTU1") return;
        std::thread other([&] { wrongSecond = compileRepeatedly(second, poll, 1); });
        other.join();
      }));

  EXPECT_EQ(compileRepeatedly(first, signal, 1), 0);
  EXPECT_EQ(wrongSecond, 0);
  EXPECT_EQ(std::string(first->rtus[0].name, RTU_NAME_SIZE), "RTU1:");
  EXPECT_EQ(first->gates[17].rtuAddress, 7);
  EXPECT_EQ(standin::bsi::nodeLookups(), (std::vector<std::string>{"RTU1", "STATION22"}));
}

TEST_F(CompileThreads, TwoInstancesCompileAtOnceWithoutMeeting) {
  constexpr int ROUNDS = 2000;

  int wrongFirst = -1;
  int wrongSecond = -1;
  std::thread other([&] { wrongSecond = compileRepeatedly(second, poll, ROUNDS); });
  wrongFirst = compileRepeatedly(first, signal, ROUNDS);
  other.join();

  EXPECT_EQ(wrongFirst, 0);
  EXPECT_EQ(wrongSecond, 0);
  EXPECT_EQ(first->gates[17].rtuAddress, 7);
  EXPECT_EQ(first->rtus[0].rtuAddress, 7);
  EXPECT_EQ(std::string(first->rtus[0].name, RTU_NAME_SIZE), "RTU1:");
  EXPECT_EQ(second->rtus[0].rtuAddress, RTU_FREE) << "a poll address registers nothing";
  EXPECT_TRUE(logTexts().empty());
  EXPECT_EQ(standin::bsi::nodeLookups().size(), 2u * ROUNDS);
}

}  // namespace
}  // namespace dedado
