// The road of a gate through the built module, loaded the way a host loads it, against the
// simulated Network 3000 on the test clock: compile, the first read by name, the reply that
// teaches the MSD, reads by MSD, confirmed and refused writes, the MSD poll and its database
// file, a restart that loads it, and the faults that show in the next read.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "e2e_plant.h"
#include "openbsi/network.h"
#include "support/bytes.h"
#include "support/module_host.h"

namespace dedado {
namespace {

using standin::sim::Network;
using test::hex;
using test::toHex;

constexpr std::int32_t FLOW = 17;    // RTU1:AI.FLOW.X, analog
constexpr std::int32_t PUMP = 18;    // RTU1:DI.PUMP.RUN, logical
constexpr std::int32_t PUMP_M = 19;  // the M bit of the pump
constexpr std::int32_t LOCKED = 20;  // a read-only signal: writes are refused
constexpr std::int32_t POLL = 21;    // !!RTU1
constexpr std::int32_t SYNC = 22;    // !T
constexpr std::int32_t LEVEL = 30;   // R2:AI.LEVEL.X, an RTU with a short name
constexpr std::int32_t BLOCK = 31;   // !B00017 3: gates 17, 18 and 20 of RTU1

const std::vector<test::GateSpec> GATES = {{FLOW, "RTU1:AI.FLOW.X", GATE_ANALOG},
                                           {PUMP, "RTU1:DI.PUMP.RUN", GATE_LOGICAL},
                                           {PUMP_M, "!MRTU1:DI.PUMP.RUN", GATE_LOGICAL},
                                           {LOCKED, "RTU1:AI.LOCK.X", GATE_ANALOG},
                                           {POLL, "!!RTU1", GATE_LOGICAL},
                                           {SYNC, "!T", GATE_LOGICAL},
                                           {LEVEL, "R2:AI.LEVEL.X", GATE_ANALOG},
                                           {BLOCK, "!B00017 3", GATE_LOGICAL}};

class Road : public test::ModuleHostTest {
 protected:
  void SetUp() override {
    ModuleHostTest::SetUp();
    standin::bsi::setBackend(network_);
    defineGates(GATES);
  }

  void start() { startAndCompile(); }

  std::shared_ptr<Network> network_ = test::buildE2ePlant();
};

TEST_F(Road, FirstReadGoesByNameAndTheReplyTeachesTheMsdForTheNextRead) {
  start();
  EXPECT_EQ(read(FLOW), VPI_REJECT) << "no value yet";
  EXPECT_EQ(toHex(lastRequestTo(FLOW)),
            toHex(test::concat({hex("04 03 D0 01 FF 01"), test::nameBytes("AI.FLOW.X")})));
  EXPECT_TRUE(standin::host::logged(" DedADO: First time read addr AI.FLOW.X"));
  ASSERT_TRUE(valueArrives(FLOW, 0));
  EXPECT_DOUBLE_EQ(valuesOf(FLOW).back(), 25.5);

  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(FLOW), 25.5F);
  EXPECT_EQ(toHex(lastRequestTo(FLOW)), "00 01 C0 24 77 FF 01 06 01");

  readAndSettle(LEVEL);
  EXPECT_EQ(read(LEVEL), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(LEVEL), 3.0F);
}

TEST_F(Road, WritesConfirmedByTheRtuReachItAndABitShowsAtOnce) {
  start();
  EXPECT_EQ(writeFloat(FLOW, 30.25F), VPI_DONE);
  EXPECT_FLOAT_EQ(network_->signal("RTU1", "AI.FLOW.X")->value, 30.25F);
  EXPECT_TRUE(standin::host::logged(" DedADO: First time Write addr AI.FLOW.X"));

  EXPECT_EQ(writeState(PUMP, 0), VPI_DONE);
  EXPECT_FALSE(network_->signal("RTU1", "DI.PUMP.RUN")->on());

  // The M bit of the pump: its plain gate holds a value once it has been read.
  readAndSettle(PUMP);
  EXPECT_EQ(read(PUMP_M), VPI_DONE);
  EXPECT_EQ(cellState(PUMP_M), 0);
  EXPECT_EQ(writeState(PUMP_M, 1), VPI_DONE);
  EXPECT_TRUE(network_->signal("RTU1", "DI.PUMP.RUN")->m);
  EXPECT_EQ(read(PUMP_M), VPI_DONE);
  EXPECT_EQ(cellState(PUMP_M), 1) << "shown at once, before any new reply";
}

TEST_F(Road, ARefusedWriteAndAWriteToAnOfflineRtuAreNotTakenForDone) {
  start();
  EXPECT_EQ(writeFloat(LOCKED, 9.0F), VPI_REJECT);
  EXPECT_TRUE(standin::host::logged("DedADO: Can not Write Value (MI) for gate G20(6)"));
  EXPECT_FLOAT_EQ(network_->signal("RTU1", "AI.LOCK.X")->value, 1.0F);

  readAndSettle(FLOW);
  network_->setOnline("RTU1", false);
  const std::uint64_t before = standin::clock::now();
  EXPECT_EQ(writeFloat(FLOW, 99.0F), VPI_COMM_FAIL);
  EXPECT_LT(standin::clock::now() - before, 1000u) << "the comm error answers the write at once";
  EXPECT_FALSE(standin::host::logged("DedADO: Write to gate 17 got no reply in time"));
  EXPECT_TRUE(standin::host::logged("DedADO: Got Comm Error for RTU 7"));
  EXPECT_EQ(read(FLOW), VPI_COMM_FAIL) << "the link's failure shows in the next read";
  ASSERT_FALSE(standin::host::commStatusReports().empty());
  EXPECT_EQ(standin::host::commStatusReports().back().rtuAddress, 7);

  network_->setOnline("RTU1", true);
  readAndSettle(FLOW);
  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(FLOW), 25.5F) << "the refused value never reached the RTU";
}

TEST_F(Road, ABlockReadBringsTheValuesOfARunOfGatesOnceTheirMsdsAreKnown) {
  start();
  EXPECT_EQ(read(BLOCK), VPI_REJECT) << "no MSD known yet";
  EXPECT_TRUE(standin::host::logged("DedADO: Block read fail(17), poll MSD's !"));

  EXPECT_EQ(writeState(POLL, 1), VPI_DONE);
  standin::host::clearPutValues();
  EXPECT_EQ(read(BLOCK), VPI_DONE);
  EXPECT_EQ(toHex(lastRequestTo(FLOW)), "00 01 C0 24 77 FF 03 06 01 01 02 00 03");
  ASSERT_TRUE(valueArrives(LOCKED, 0));
  EXPECT_EQ(valuesOf(FLOW), std::vector<double>{25.5});
  EXPECT_EQ(valuesOf(PUMP), std::vector<double>{1.0});
  EXPECT_EQ(valuesOf(LOCKED), std::vector<double>{1.0});
  EXPECT_EQ(valuesOf(BLOCK), std::vector<double>{}) << "the block gate itself gets no value";
}

TEST_F(Road, ALostReplyShowsAsPendingInTheNextRead) {
  start();
  readAndSettle(FLOW);
  network_->loseReplies("RTU1", 1);
  EXPECT_EQ(read(FLOW), VPI_DONE) << "answered from the last reply";
  ASSERT_TRUE(standin::clock::waitFor(
      [] { return standin::host::logged("DedADO: Time Out for gate Id 17"); }));
  EXPECT_EQ(read(FLOW), VPI_REJECT);
}

TEST_F(Road, TheMsdPollSavesTheDatabaseThatTheNextStartLoads) {
  start();
  EXPECT_EQ(writeState(POLL, 1), VPI_DONE);
  EXPECT_TRUE(standin::host::logged("DedADO: MSD's request passed !!"));
  EXPECT_EQ(std::filesystem::file_size("QelMSD.dat"), 32768u * 12u);
  EXPECT_EQ(read(POLL), VPI_REJECT) << "reading a poll gate polls but yields no value";

  stopInstance();
  EXPECT_TRUE(standin::host::logged("DedADO: ShutDown Receive thread"));

  // A new start in the same directory: the host defines its gates again.
  standin::host::reset();
  defineGates(GATES);
  freshBlock();
  const std::size_t sentBefore = standin::bsi::sent().size();
  start();
  EXPECT_EQ(read(FLOW), VPI_REJECT) << "every gate is pending after start-up";
  EXPECT_EQ(lastRequestTo(FLOW).size(), 9u) << "the first read goes by the saved MSD";
  EXPECT_GT(standin::bsi::sent().size(), sentBefore);
  EXPECT_FALSE(standin::host::logged(" DedADO: First time read addr AI.FLOW.X"));
  ASSERT_TRUE(valueArrives(FLOW, 0));
  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(FLOW), 25.5F);
}

TEST_F(Road, ADatabaseChangeFailsReadsByMsdUntilThePollLearnsTheNewMsds) {
  start();
  readAndSettle(FLOW);
  ASSERT_EQ(read(FLOW), VPI_DONE);
  const auto oldMsd = network_->signal("RTU1", "AI.FLOW.X")->msd;

  network_->changeDatabase("RTU1");
  ASSERT_NE(network_->signal("RTU1", "AI.FLOW.X")->msd, oldMsd);
  for (int i = 0; i < 3; ++i) {
    read(FLOW);
    ASSERT_TRUE(standin::clock::waitFor([i] {
      return standin::host::countLogged("DedADO: Can not find tag for gate G17 (3)") +
                 standin::host::countLogged("DedADO: Can not find tag for gate G17 (4)") +
                 standin::host::countLogged("DedADO: Can not find tag for gate G17 (5)") >
             static_cast<std::size_t>(i);
    })) << "the stale MSD is refused";
    EXPECT_EQ(read(FLOW), VPI_REJECT);
  }

  EXPECT_EQ(writeState(POLL, 1), VPI_DONE);
  const std::size_t seen = valuesOf(FLOW).size();
  readAndSettle(FLOW);
  EXPECT_GT(valuesOf(FLOW).size(), seen);
  EXPECT_EQ(read(FLOW), VPI_DONE);
  const auto newMsd = network_->signal("RTU1", "AI.FLOW.X")->msd;
  EXPECT_EQ(lastRequestTo(FLOW)[7], newMsd & 0xFF);
  EXPECT_EQ(lastRequestTo(FLOW)[8], newMsd >> 8);
}

// Every kind of message no well-behaved RTU sends, aimed at a gate with a good value: each is
// logged and dropped, the receive thread goes on, and the gate reads correctly again.
TEST_F(Road, EveryMalformedMessageIsDroppedAndTheDriverGoesOn) {
  start();
  readAndSettle(FLOW);
  // Every kind a plant file can name.
  const auto& kinds = standin::sim::MALFORMED_KINDS;
  const auto receivesBefore = standin::bsi::counts().receive;
  standin::host::clearPutValues();
  for (const auto kind : kinds) ASSERT_TRUE(network_->deliverMalformed(kind, "RTU1", FLOW));
  idle(500);
  EXPECT_GE(standin::bsi::counts().receive, receivesBefore + std::size(kinds));
  EXPECT_TRUE(running());
  EXPECT_TRUE(standin::host::logged("VirURO: Got Illegal Data type"));
  EXPECT_TRUE(standin::host::logged("VirURO: Got String Type - Not Supported"));
  auto loggedStarting = [](const std::string& prefix) {
    const auto lines = standin::host::log();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.text.starts_with(prefix); });
  };
  EXPECT_TRUE(loggedStarting("DedADO: Got Illegal Msg Type ("));
  // A message has no length of its own: what a short one leaves of an earlier reply in the
  // receive buffer must never become values of the RTU's further gates.
  EXPECT_TRUE(valuesOf(PUMP).empty());
  EXPECT_TRUE(valuesOf(LOCKED).empty());

  readAndSettle(FLOW);
  EXPECT_EQ(read(FLOW), VPI_DONE);
  EXPECT_FLOAT_EQ(cellFloat(FLOW), 25.5F);
}

TEST_F(Road, TheTimeSyncGateAsksOpenBsiAndTheNetworkConfirmsLater) {
  start();
  EXPECT_EQ(writeState(SYNC, 1), VPI_DONE);
  EXPECT_TRUE(standin::host::logged("DedADO: Send ForceTimeSync command now !"));
  EXPECT_EQ(read(SYNC), VPI_REJECT);
  ASSERT_TRUE(standin::clock::waitFor(
      [] { return standin::host::logged("DedADO: Time sync force success!"); }));
}

}  // namespace
}  // namespace dedado
