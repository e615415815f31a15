// What the stand-ins record of a run, for a host that tells its story afterwards: when each log
// line, value hand-over, message and plant happening took place, in one order across threads and
// stand-ins, and the value a hand-over was cooked from.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "bsi_calls.h"
#include "host/host_runtime.h"
#include "openbsi/network.h"
#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "platform/test_clock.h"
#include "support/bytes.h"
#include "support/standins.h"

namespace dedado::test {
namespace {

class Records : public StandinTest {};

TEST_F(Records, EveryRecordCarriesItsClockTimeAndOneOrderAcrossTheStandins) {
  // Scale 0.001 turns the raw 150.0 into a cooked 0.15.
  standin::host::defineGate({5, "FLOW", "R:A.B.C", 3, 0.001, 0.0});
  // In this test the clock moves only through Sleep, so the stamps read 250 ms and then 1000 ms.
  Sleep(250);
  err(32, "first");
  double cooked = 0;
  // The raw value is handed over as the bit pattern of a 32-bit float.
  Qel5Cook(1, 5, std::bit_cast<std::uint32_t>(150.0F), &cooked);
  Qel5PutGateVal(1, 5, 2, cooked, 0, 0);
  Sleep(750);
  Qel5SetPlcCommStatus(1, 1, 21, 1, 1);
  BSISendData(nullptr, 0, std::array<std::uint8_t, 20>{}.data());
  err(8, "second");

  const auto log = standin::host::log();
  const auto puts = standin::host::putValues();
  const auto status = standin::host::commStatusReports();
  const auto sent = standin::bsi::sent();
  ASSERT_EQ(log.size(), 2u);
  ASSERT_EQ(puts.size(), 1u);
  ASSERT_EQ(status.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(log[0].stamp.at, 250u);
  EXPECT_EQ(puts[0].stamp.at, 250u);
  EXPECT_EQ(status[0].stamp.at, 1000u);
  EXPECT_EQ(sent[0].at, 1000u);
  EXPECT_EQ(log[1].stamp.at, 1000u);
  const std::vector<std::uint64_t> order = {log[0].stamp.sequence, puts[0].stamp.sequence,
                                            status[0].stamp.sequence, sent[0].sequence,
                                            log[1].stamp.sequence};
  EXPECT_TRUE(std::ranges::is_sorted(order)) << "the order they happened in";
  EXPECT_EQ(std::ranges::adjacent_find(order), order.end()) << "no two records share a place";

  // The hand-over keeps the value as the RTU sent it, and the host's cooked value.
  EXPECT_DOUBLE_EQ(puts[0].value, 0.15);
  ASSERT_TRUE(puts[0].raw.has_value());
  EXPECT_EQ(*puts[0].raw, std::bit_cast<std::uint32_t>(150.0F));
  // The argument is how many records the caller has already seen, so passing 1 skips the first
  // record.
  EXPECT_EQ(standin::host::logSince(1).size(), 1u);
  EXPECT_TRUE(standin::host::putValuesSince(1).empty());
}

TEST_F(Records, AHandOverWithoutItsOwnCookOnThisThreadCarriesNoRawValue) {
  standin::host::defineGate({5, "FLOW", "R:A.B.C", 3, 1.0, 0.0});
  standin::host::defineGate({6, "LEVEL", "R:A.B.D", 3, 1.0, 0.0});
  double cooked = 0;
  Qel5Cook(1, 5, 0x41CC0000, &cooked);
  // This put for gate 6 comes between the cook of gate 5 and gate 5's own put, and it uses up that
  // cook. The put for gate 5 then carries no raw value.
  Qel5PutGateVal(1, 6, 2, 1.0, 0, 0);  // another gate
  Qel5PutGateVal(1, 5, 2, cooked, 0, 0);
  // A cook on another thread does not reach the next put made on this thread.
  std::thread([] {
    double other = 0;
    Qel5Cook(1, 6, 0x40000000, &other);
  }).join();
  Qel5PutGateVal(1, 6, 2, 2.0, 0, 0);  // cooked on another thread
  const auto puts = standin::host::putValues();
  ASSERT_EQ(puts.size(), 3u);
  EXPECT_FALSE(puts[0].raw.has_value());
  EXPECT_FALSE(puts[1].raw.has_value()) << "a cook is used once, for its own gate";
  EXPECT_FALSE(puts[2].raw.has_value());
}

TEST_F(Records, TheNetworkTellsItsHappeningsAndEveryMessageReceivedIsRecorded) {
  auto network = std::make_shared<standin::sim::Network>();
  standin::bsi::setBackend(network);
  standin::sim::RtuConfig rtu;
  rtu.name = "WELLS";
  rtu.address = 21;
  standin::sim::Signal flow;
  flow.name = "W1.FLOW.PV";
  flow.msd = 0x200;
  flow.value = 1250.0F;
  flow.lowLimit = 200.0F;
  rtu.signals = {flow};
  network->addRtu(rtu);
  using Action = standin::sim::ScenarioEvent::Action;
  auto event = [](std::uint64_t at, Action action, const char* signal = "", float value = 0.0F) {
    standin::sim::ScenarioEvent e;
    e.at = at;
    e.action = action;
    e.rtu = "WELLS";
    e.signal = signal;
    e.value = value;
    return e;
  };
  // The RTU goes offline at 2 s, the flow drops to 150, under the low limit, at 3 s, and the RTU
  // comes back online at 4 s.
  network->schedule(event(2000, Action::Offline));
  network->schedule(event(3000, Action::SetValue, "W1.FLOW.PV", 150.0F));
  network->schedule(event(4000, Action::Online));

  // At 2.5 s the RTU is offline, so the request ends in a communication error.
  Sleep(2500);
  ASSERT_EQ(sendRequest(21, 0xA0, 9, hex("00 01 C0 01 00 FF 01 00 02")), 1);
  const auto failure = receiveNext();
  EXPECT_EQ(failure.result, bsi::RX_COMM_ERROR);
  // Moves the clock to 4.5 s, and nothing more arrives.
  Sleep(2000);
  EXPECT_EQ(receiveOnce().result, bsi::RX_EMPTY);

  const auto happenings = network->happeningsSince(0);
  ASSERT_EQ(happenings.size(), 4u);
  // The drop in value raises a LOW alarm, which is dropped both because alarms are not routed to
  // the driver and because the RTU is offline. The dropped alarm is still recorded as a happening.
  const std::vector<std::pair<std::uint64_t, std::string>> expected = {
      {2000, "goes offline: requests to it end in communication errors"},
      {3000, "W1.FLOW.PV becomes 150"},
      {3000,
       "raises an alarm for W1.FLOW.PV (LOW, value 150), dropped: alarms are not routed to "
       "the driver and the RTU is offline"},
      {4000, "comes back online"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(happenings[i].at, expected[i].first) << i;
    EXPECT_EQ(happenings[i].text, expected[i].second);
    EXPECT_EQ(happenings[i].rtuAddress, 21);
    EXPECT_EQ(happenings[i].rtuName, "WELLS");
  }
  // Passing 3 skips the first three of the four happenings.
  EXPECT_EQ(network->happeningsSince(3).size(), 1u);

  // Only what a receive handed over: the empty receives are not records.
  const auto received = standin::bsi::receivedSince(0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message.result, bsi::RX_COMM_ERROR);
  EXPECT_EQ(received[0].msgId(), 9);
  EXPECT_EQ(received[0].rtuAddress(), 21);
  // The record carries the time at which the network delivered the message, and its sequence
  // number comes after that of the request it answers.
  EXPECT_EQ(received[0].at, network->deliveries()[0].at);
  EXPECT_GT(received[0].sequence, standin::bsi::sent()[0].sequence);
}

}  // namespace
}  // namespace dedado::test
