// The built module started the way a host starts it, against the stand-ins: it loads the saved
// MSDs and the configuration from the current directory, runs its receive thread, takes a reply
// into the gate table and the host, and ends when the host's wait reports 0.

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <thread>
#include <tuple>

#include "host/host_model.h"
#include "host/module_loader.h"
#include "state/message_ids.h"
#include "support/bytes.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

class StartedModule : public test::StandinTest {
 protected:
  void TearDown() override {
    if (running()) {
      standin::host::requestStop();
      EXPECT_TRUE(standin::clock::waitFor([this] { return !running(); }));
    }
    StandinTest::TearDown();
  }

  bool running() { return block_->receiveRunning.load(std::memory_order_acquire) == 1; }

  tools::Module module_{DEDADO_MODULE_PATH};
  test::FreshDirectory directory_;
  test::InstanceBlock block_;
  tools::HostModel host_ = tools::HostModel::of(module_, block_.raw(), 3);
};

TEST_F(StartedModule, TakesAReplyIntoTheGateTableAndTheHostAndEndsWithTheHostsWait) {
  ASSERT_TRUE(module_.loaded()) << module_.error();

  // The saved table, byte by byte: 12-byte records of rtuAddress, status, msd, dbVersion, value,
  // flags. Gate 5 knows its MSD; gate 6 of the same RTU has still to learn its own.
  std::vector<char> database(std::size_t{32768} * 12, 0);
  const auto gate5 = test::hex("07 00 00 40 00 24 77 00 00 00 00 01");
  const auto gate6 = test::hex("07 00 00 00 00 00 00 AA BB 00 00 00");
  std::copy(gate5.begin(), gate5.end(), database.begin() + std::ptrdiff_t{5} * 12);
  std::copy(gate6.begin(), gate6.end(), database.begin() + std::ptrdiff_t{6} * 12);
  std::ofstream("QelMSD.dat", std::ios::binary).write(database.data(), std::ssize(database));
  std::ofstream("dedADO.int") << "RBE = ON, 30\n";

  standin::host::defineGate({5, "FLOW", "RTU1:AI.FLOW.VAL", 3, 2.0, 0.0});
  standin::host::defineGate({6, "PUMP", "RTU1:DO.PUMP.RUN", 6, 1.0, 0.0});
  // A reply to a read by name from gate 5 on: gate 5 type 0x02, 12.5, MSD 0x40 (as the file
  // has it); gate 6 type 0x10, on, MSD 0x1234; each version 0x7724.
  bsi()->queueMessage(0xFE60, byNameMsgId(5), 7,
                      test::hex("00 02 02 00 00 48 41 40 00 24 77 10 01 34 12 24 77"));
  standin::host::stopAfterWaits(2);

  bsi()->addNode("RTU1", 7);

  ASSERT_EQ(host_.start(100), VPI_DONE);
  // The host compiles its gates before the receive thread takes its first message; the slots the
  // file bound count for their RTU from then on.
  for (const auto& [id, address, type] :
       {std::tuple{5, "RTU1:AI.FLOW.VAL", 3}, std::tuple{6, "RTU1:DO.PUMP.RUN", 6}}) {
    tools::HostGate gate;
    gate.id = id;
    gate.address = address;
    gate.type = type;
    ASSERT_EQ(host_.compile(gate), VPI_DONE) << address;
  }
  ASSERT_TRUE(standin::host::waitForClientsRemoved(1));
  ASSERT_TRUE(standin::clock::waitFor([this] { return !running(); }));

  const auto puts = standin::host::putValues();
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].gateId, 5);
  EXPECT_DOUBLE_EQ(puts[0].value, 25.0);
  EXPECT_EQ(puts[1].gateId, 6);
  EXPECT_DOUBLE_EQ(puts[1].value, 1.0);
  EXPECT_NE(puts[0].thread, std::this_thread::get_id());

  const VpiState& state = block_.state();
  EXPECT_EQ(state.gates[5].status, GATE_OK);
  EXPECT_EQ(state.gates[5].value, std::bit_cast<std::uint32_t>(12.5f));
  EXPECT_EQ(state.gates[5].msd, 0x40);
  EXPECT_EQ(state.gates[5].flags, 0x03);
  EXPECT_EQ(state.gates[6].status, GATE_OK);
  EXPECT_EQ(state.gates[6].value, 0x0001BBAAu);
  EXPECT_EQ(state.gates[6].msd, 0x1234);
  EXPECT_EQ(state.gates[6].dbVersion, 0x7724);
  EXPECT_EQ(state.gates[6].flags, 0x11);
  EXPECT_EQ(state.gates[7].status, GATE_PENDING);
  EXPECT_EQ(state.rbeRate, 300);
  EXPECT_EQ(standin::bsi::routeArguments(), std::vector<std::int32_t>{1});
  EXPECT_TRUE(standin::host::logged("DedADO: ShutDown Receive thread"));

  // Stop only ends the registration; the thread has ended through the host's wait already.
  ASSERT_EQ(host_.stop(), VPI_DONE);
  EXPECT_EQ(standin::bsi::counts().unregister, 2u);
}

}  // namespace
}  // namespace dedado
