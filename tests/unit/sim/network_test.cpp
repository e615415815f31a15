// The simulated network seen through the OpenBSI calls alone: replies after their latency, each
// fault injected and observed, RBE reports and alarms byte for byte, on the test clock.

#include "openbsi/network.h"

#include <gtest/gtest.h>

#include "bsi_calls.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "platform/test_clock.h"
#include "support/bytes.h"
#include "support/standins.h"
#include "wire/cursor.h"

namespace dedado::test {
namespace {

using standin::sim::Malformed;

// Reads one signal by MSD. Bytes 3–4 carry database version 2 and the last two carry MSD 0x0010,
// which is AI.FLOW.X in rtu1(). After a database change the same request fails with 0x80 0x01
// 0x04.
const Bytes READ_FLOW_BY_MSD{0x00, 0x01, 0xC0, 0x02, 0x00, 0xFF, 0x01, 0x10, 0x00};
// 1 January 2025 is day 17533 (0x447D) of the RTU calendar.
const Bytes DAY_17533{0x7D, 0x44};

// An RTU at address 7 with database version 2. It holds an analog flow at 25.5 with limits 10 and
// 50, and a digital pump that is on and alarms on each change.
standin::sim::RtuConfig rtu1() {
  standin::sim::RtuConfig rtu;
  rtu.name = "RTU1";
  rtu.address = 7;
  rtu.dbVersion = 2;
  standin::sim::Signal flow;
  flow.name = "AI.FLOW.X";
  flow.msd = 0x10;
  flow.value = 25.5f;
  flow.lowLimit = 10.0f;
  flow.highLimit = 50.0f;
  standin::sim::Signal pump;
  pump.name = "DI.PUMP.RUN";
  pump.msd = 0x11;
  pump.analog = false;
  pump.value = 1.0f;
  pump.alarmOnChange = true;
  rtu.signals = {flow, pump};
  return rtu;
}

class SimulatedNetwork : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    network_ = std::make_shared<standin::sim::Network>();
    // The fixed start time makes the day number in alarms and reports come out as DAY_17533.
    network_->setStartTime({2025, 1, 1, 0, 0, 0});
    // Makes the OpenBSI calls of each test reach this network.
    standin::bsi::setBackend(network_);
  }
  // The message exactly as the network handed it out last.
  Bytes lastBody() { return network_->deliveries().back().message.data; }

  std::shared_ptr<standin::sim::Network> network_;
};

TEST_F(SimulatedNetwork, AReplyArrivesAfterItsLatencyWithTheRequestsMsgId) {
  network_->addRtu(rtu1());
  std::uint16_t address = 0;
  // A lookup of "rtu1" finds the RTU named "RTU1", so the name match here ignores case.
  EXPECT_EQ(network_->nodeByName("rtu1", address), 1);
  EXPECT_EQ(address, 7);
  ASSERT_EQ(sendRequest(7, 0xA0, 1234, READ_FLOW_BY_MSD), 1);
  // At virtual time 0 the reply is not there yet; it waits out its latency.
  EXPECT_EQ(receiveOnce().result, 2);
  const auto r = receiveNext();
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.msgType, 0xFE60);
  EXPECT_EQ(r.msgId, 1234);
  EXPECT_EQ(r.rtuAddress, 7);
  // The reply holds 0x00 (no error), a count of 1 and type 0x02 (analog). Then comes 25.5 as the
  // little-endian bits of float 0x41CC0000.
  EXPECT_EQ(head(r, 7), (Bytes{0x00, 0x01, 0x02, 0x00, 0x00, 0xCC, 0x41}));
  // receiveOnce ran at 0, then receiveNext polled at 0, 8, 16 and 24 ms.
  EXPECT_EQ(network_->deliveries().back().at, 24u);  // the first receive at or after 20 ms
}

TEST_F(SimulatedNetwork, AnOfflineOrUnknownRtuEndsRequestsInCommunicationErrors) {
  network_->addRtu(rtu1());
  // While RTU1 is offline, a request is still accepted by the send call and fails later, on
  // receive.
  ASSERT_TRUE(network_->setOnline("RTU1", false));
  ASSERT_EQ(sendRequest(7, 0xA0, 77, READ_FLOW_BY_MSD), 1);
  auto r = receiveNext();
  EXPECT_EQ(r.result, -110);
  EXPECT_EQ(r.msgId, 77);
  EXPECT_EQ(r.rtuAddress, 7);

  // Address 99 belongs to no RTU; it fails the same way and still carries the request's msgId.
  ASSERT_EQ(sendRequest(99, 0xA0, 78, READ_FLOW_BY_MSD), 1);
  r = receiveNext();
  EXPECT_EQ(r.result, -110);
  EXPECT_EQ(r.msgId, 78);

  // Back online, the same request is answered normally.
  ASSERT_TRUE(network_->setOnline("RTU1", true));
  ASSERT_EQ(sendRequest(7, 0xA0, 79, READ_FLOW_BY_MSD), 1);
  EXPECT_EQ(receiveNext().result, 1);
}

TEST_F(SimulatedNetwork, LostRepliesEndInTimeOutsAfterTheConfiguredDelay) {
  network_->addRtu(rtu1());
  standin::sim::NetworkTiming timing;
  timing.timeout = 3000;
  network_->setTiming(timing);
  // Only the next reply of RTU1 is lost.
  ASSERT_TRUE(network_->loseReplies("RTU1", 1));
  ASSERT_EQ(sendRequest(7, 0xA0, 17, READ_FLOW_BY_MSD), 1);
  const auto r = receiveNext();
  EXPECT_EQ(r.result, -106);
  EXPECT_EQ(r.msgId, 17);
  // 3000 is a multiple of 8 (375 polls), so the time-out is seen exactly at the configured delay.
  EXPECT_EQ(network_->deliveries().back().at, 3000u);
  // The loss count is used up, so this request is answered.
  ASSERT_EQ(sendRequest(7, 0xA0, 18, READ_FLOW_BY_MSD), 1);
  EXPECT_EQ(receiveNext().result, 1);
}

TEST_F(SimulatedNetwork, AFullPoolOfReturnBuffersRefusesSendsAndShowsInTheBufferStats) {
  network_->addRtu(rtu1());
  network_->setReturnBuffers(2);
  // The first u16 of the 14-byte stats block is its size. The signed 16-bit field at offset 10
  // counts the return buffers in use.
  auto pending = [] {
    std::uint8_t stats[14] = {};
    wire::storeU16(stats, 14);
    BSIGetBuffStats(stats);
    return static_cast<std::int16_t>(wire::loadU16(stats + 10));
  };
  EXPECT_EQ(sendRequest(7, 0xA0, 1, READ_FLOW_BY_MSD), 1);
  EXPECT_EQ(sendRequest(7, 0xA0, 2, READ_FLOW_BY_MSD), 1);
  // Both buffers are taken by unanswered requests, so a third send is refused with -105.
  EXPECT_EQ(sendRequest(7, 0xA0, 3, READ_FLOW_BY_MSD), -105);
  EXPECT_EQ(pending(), 2);
  // A message that wants no reply takes no buffer.
  EXPECT_EQ(sendRequest(7, 0xA2, 0xFFFF, {0x08, 0x01, 0x00}, false), 1);
  // Taking reply 1 frees its buffer, which lets the retry of request 3 go through.
  EXPECT_EQ(receiveNext().msgId, 1);
  EXPECT_EQ(pending(), 1);
  EXPECT_EQ(sendRequest(7, 0xA0, 3, READ_FLOW_BY_MSD), 1);
  EXPECT_EQ(pending(), 2);
}

TEST_F(SimulatedNetwork, QueuedSendFailuresAreReturnedAndNothingIsDelivered) {
  network_->addRtu(rtu1());
  // The next two sends return these codes in order and reach no RTU; later sends go through as
  // normal.
  network_->queueSendResults({-118, -7});
  EXPECT_EQ(sendRequest(7, 0xA0, 1, READ_FLOW_BY_MSD), -118);
  EXPECT_EQ(sendRequest(7, 0xA0, 2, READ_FLOW_BY_MSD), -7);
  // Twenty empty polls, 160 virtual ms, show that neither failed send produced a message.
  EXPECT_EQ(receiveNext(20).result, 2);
  EXPECT_EQ(sendRequest(7, 0xA0, 3, READ_FLOW_BY_MSD), 1);
  EXPECT_EQ(receiveNext().msgId, 3);
}

TEST_F(SimulatedNetwork, ShutdownAndTimeSyncNoticesArrive) {
  // The shutdown notice is there at once, without any pause.
  network_->announceShutdown();
  auto r = receiveOnce();
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.msgType, 0xFF01);

  EXPECT_EQ(BSIForceTimeSync(), 1);
  r = receiveNext();
  EXPECT_EQ(r.msgType, 0xFF84);
  EXPECT_EQ(network_->deliveries().back().at, 1504u);  // 1500 ms, seen at the next 8 ms poll

  // Once the call is made to fail with -3, no notice follows. 400 polls cover 3200 ms, well past
  // the 1500 ms a notice took.
  network_->setForceTimeSyncResult(-3);
  EXPECT_EQ(BSIForceTimeSync(), -3);
  EXPECT_EQ(receiveNext(400).result, 2);
}

TEST_F(SimulatedNetwork, MalformedMessagesArriveAsAsked) {
  network_->addRtu(rtu1());
  struct Case {
    Malformed kind;
    std::uint16_t msgType;
    Bytes start;
    std::size_t size;
  };
  // Each case gives the message type, the leading bytes and the total length that the network must
  // hand out.
  const std::vector<Case> cases{
      {Malformed::ReplyTruncatedValue, 0xFE60, {0x00, 0x01, 0x02, 0x00, 0x00}, 5},
      {Malformed::ReplyCountBeyondData, 0xFE60, {0x00, 0xFF, 0x00, 0x01}, 4},
      {Malformed::ReplyIllegalType, 0xFE60, {0x00, 0x01, 0x01}, 4},
      {Malformed::ReplyStringType, 0xFE60, {0x00, 0x01, 0x03}, 6},
      {Malformed::AlarmCountBeyondData, 0xFEF1, {0x00, 0xFF, 0x07, 0x00}, 32},
      {Malformed::AlarmUnterminatedName, 0xFEF1, {0x00, 0x01, 0x07, 0x00}, 256},
      {Malformed::AlarmTruncatedRecord, 0xFEF1, {0x00, 0x01, 0x07, 0x00}, 13},
      {Malformed::RbeUnknownFunction, 0xFEF2, {0x83}, 2},
      {Malformed::RbeCountBeyondData, 0xFEF2, {0x85, 0x00, 0x07, 0x00}, 17},
      {Malformed::RbeUnterminatedName, 0xFEF2, {0x85, 0x00, 0x07, 0x00}, 256},
      {Malformed::RbeTruncatedElement, 0xFEF2, {0x85, 0x00, 0x07, 0x00}, 18},
      {Malformed::UnknownMessageType, 0xFE00, {0x00, 0x00}, 2},
      {Malformed::EmptyBody, 0xFE60, {}, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(network_->deliverMalformed(c.kind, "RTU1", 5));
    // Malformed messages are delivered at once, so no pause is needed.
    const auto r = receiveOnce();
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.msgType, c.msgType);
    const auto body = lastBody();
    // The kind is printed as a number so that a failing case can be told apart.
    EXPECT_EQ(body.size(), c.size) << static_cast<int>(c.kind);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(c.start.size())),
              c.start)
        << static_cast<int>(c.kind);
    // An unterminated name runs to the end of the 256-byte body without a terminating zero byte.
    if (c.kind == Malformed::AlarmUnterminatedName || c.kind == Malformed::RbeUnterminatedName) {
      EXPECT_NE(body.back(), 0);
    }
  }
}

TEST_F(SimulatedNetwork, AnInitRequestStartsReportsAtItsRateCarryingEverySignal) {
  network_->addRtu(rtu1());
  ASSERT_EQ(BSIRouteRBE(1), 1);
  // Rate 3000 tenths (5 minutes), mode 2.
  ASSERT_EQ(sendRequest(7, 0xA2, 0xFFFF, {0x03, 0x01, 0xB8, 0x0B, 0x01, 0x02, 0x00, 0x00, 0x03}),
            1);
  // The init request is answered with type 0xFE60, msgId 0xFFFF and a body of 0x00 0x00.
  auto r = receiveNext();
  EXPECT_EQ(r.msgType, 0xFE60);
  EXPECT_EQ(r.msgId, 0xFFFF);
  EXPECT_EQ(lastBody(), (Bytes{0x00, 0x00}));
  ASSERT_EQ(network_->inits().size(), 1u);
  // 3000 tenths of a second is 300 s, so the first report comes at the 300000 ms scan.
  EXPECT_EQ(network_->inits()[0].rate, 3000);
  EXPECT_EQ(network_->inits()[0].mode, 2);

  r = receiveNext();
  EXPECT_EQ(r.msgType, 0xFEF2);
  EXPECT_EQ(r.rtuAddress, 7);
  // The scan at 300000 ms (a 4-second unit count of 75), delivered 20 ms later.
  const Bytes expected = Bytes{0x85, 0x00, 0x07, 0x00, 0x02, 0x00} + DAY_17533 +
                         Bytes{0x4B, 0x00, 0x00, 0x00, 0x02, 0x02} +
                         Bytes{0x10, 0x00, 0x02, 0x00, 0x00, 0xCC, 0x41} + nameBytes("AI.FLOW.X") +
                         Bytes{0x11, 0x00, 0x80} + nameBytes("DI.PUMP.RUN");
  // After the 14-byte header, the flow is MSD 0x0010, type 0x02 and 25.5. The pump is MSD 0x0011
  // with 0x80 for on, and each element is followed by its name.
  EXPECT_EQ(lastBody(), expected);
  // The scan at 300000 plus 20 ms of latency gives 300020, and the next 8 ms poll is at 300024.
  EXPECT_EQ(network_->deliveries().back().at, 300024u);

  // An acknowledgement is recorded and answered with nothing.
  ASSERT_EQ(sendRequest(7, 0xA2, 0xFFFF, {0x08, 0x01, 0x00}, false), 1);
  ASSERT_EQ(network_->acks().size(), 1u);
  // The first report had sequence 0, which the acknowledgement carries back.
  EXPECT_EQ(network_->acks()[0].sequence, 0);

  // Then only what changed, with the next sequence number, at the next scan.
  ASSERT_TRUE(network_->setValue("RTU1", "DI.PUMP.RUN", 0.0f));
  r = receiveNext();
  EXPECT_EQ(r.msgType, 0xFEF2);
  const auto body = lastBody();
  EXPECT_EQ(body[11], 1);  // rbeSeq
  EXPECT_EQ(body[12], 1);  // one element
  EXPECT_EQ(Bytes(body.begin() + 14, body.end()),
            (Bytes{0x11, 0x00, 0x00} + nameBytes("DI.PUMP.RUN")));
  // The next scan is at 600000, seen after latency and polling at 600024.
  EXPECT_EQ(network_->deliveries().back().at, 600024u);
}

TEST_F(SimulatedNetwork, ReportsWaitWhileRbeIsNotRoutedAndSplitToFit256Bytes) {
  auto rtu = rtu1();
  rtu.signals.clear();
  for (int i = 0; i < 30; ++i) {
    standin::sim::Signal s;
    // By the layout of the init test, each analog element is 7 bytes plus an 18-byte name, 25 in
    // all. Only nine fit after the 14-byte header in 256 bytes, so 30 signals need several
    // reports.
    s.name = "AI.LONG.SIGNAL" + std::to_string(100 + i);
    s.msd = static_cast<std::uint16_t>(0x40 + i);
    s.value = static_cast<float>(i);
    rtu.signals.push_back(s);
  }
  // rbeRunning starts the scans without an init request.
  rtu.options.rbeRunning = true;
  rtu.options.rbeRate = 10;  // one second
  network_->addRtu(rtu);
  // Every signal changes, so the pending reports carry all 30.
  for (const auto& s : rtu.signals) network_->setValue("RTU1", s.name, 1000.0f);
  EXPECT_EQ(receiveNext(300).result, 2);  // 2.4 s: two scans, nothing routed
  ASSERT_EQ(BSIRouteRBE(1), 1);
  std::size_t elements = 0;
  std::uint8_t sequence = 0;
  while (elements < 30) {
    const auto r = receiveNext();
    ASSERT_EQ(r.msgType, 0xFEF2);
    const auto body = lastBody();
    EXPECT_LE(body.size(), 256u);
    // Each split message takes the next sequence number, counting from 0.
    EXPECT_EQ(body[11], sequence++);
    elements += body[12];
  }
  EXPECT_EQ(elements, 30u);
  EXPECT_GT(sequence, 1);
}

TEST_F(SimulatedNetwork, AnRtuAsksForReinitialisation) {
  network_->addRtu(rtu1());
  // A reinit request is a one-byte RBE message, 0x82, delivered at once.
  ASSERT_TRUE(network_->requestReinit("RTU1"));
  const auto r = receiveOnce();
  EXPECT_EQ(r.msgType, 0xFEF2);
  EXPECT_EQ(r.rtuAddress, 7);
  EXPECT_EQ(lastBody(), (Bytes{0x82}));
}

TEST_F(SimulatedNetwork, ARestartedRtuAsksForReinitialisationAndReportsOnlyAfterAnInit) {
  auto rtu = rtu1();
  rtu.options.rbeRunning = true;
  rtu.options.rbeRate = 10;  // one second
  network_->addRtu(rtu);
  ASSERT_EQ(BSIRouteRBE(1), 1);
  // The change goes out in a report with sequence 0.
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 30.0f));
  auto r = receiveNext();
  ASSERT_EQ(r.msgType, 0xFEF2);
  EXPECT_EQ(lastBody()[11], 0);  // rbeSeq

  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 31.0f));
  // The restart sends 0x82 at once and stops the one-second scans.
  ASSERT_TRUE(network_->restart("RTU1"));
  r = receiveOnce();
  EXPECT_EQ(r.msgType, 0xFEF2);
  EXPECT_EQ(r.rtuAddress, 7);
  EXPECT_EQ(lastBody(), (Bytes{0x82}));
  // The scans have stopped: a change waits for an init request.
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 32.0f));
  // 500 polls are 4 virtual seconds, four scan periods, and no report comes.
  EXPECT_EQ(receiveNext(500).result, 2);

  // An init request at a rate of 2 s: every signal at the next scan, the sequence from 0 again.
  const std::uint64_t initAt = standin::clock::now();
  // 0x14 is 20 tenths, so the rate is 2 s; the request wants no reply.
  ASSERT_EQ(
      sendRequest(7, 0xA2, 0xFFFF, {0x03, 0x01, 0x14, 0x00, 0x01, 0x02, 0x00, 0x00, 0x03}, false),
      1);
  r = receiveNext();
  ASSERT_EQ(r.msgType, 0xFEF2);
  EXPECT_EQ(lastBody()[11], 0);
  EXPECT_EQ(lastBody()[12], 2);
  // The scan 2000 ms after the init, 20 ms of latency and the next poll give 2024.
  EXPECT_EQ(network_->deliveries().back().at - initAt, 2024u);  // scan, latency, next 8 ms poll
  // An unknown RTU name cannot be restarted.
  EXPECT_FALSE(network_->restart("NOSUCH"));
}

TEST_F(SimulatedNetwork, AMalformedMessageNamesTheSignalAsked) {
  network_->addRtu(rtu1());
  // The fourth argument picks the signal the malformed element is built from.
  ASSERT_TRUE(network_->deliverMalformed(Malformed::RbeTruncatedElement, "RTU1", 0, "DI.PUMP.RUN"));
  receiveOnce();
  EXPECT_EQ(lastBody()[14], 0x11);  // the MSD of the pump, not of the first signal
  // A signal name the RTU lacks makes the call fail.
  EXPECT_FALSE(network_->deliverMalformed(Malformed::RbeTruncatedElement, "RTU1", 0, "NO.SUCH.X"));
}

TEST_F(SimulatedNetwork, ALimitCrossingRaisesATimeStampedAlarmWithItsStatusByte) {
  network_->addRtu(rtu1());
  ASSERT_EQ(BSIRouteAlarms(1), 1);
  // One tick is 20 ms: 4020 ms is one 4-second unit plus 20 ms, that is tick 1.
  Sleep(4020);  // 00:00:04.020: unit 1, tick 1
  ASSERT_TRUE(network_->setBits("RTU1", "AI.FLOW.X", "MQ"));
  // 60 is above the high limit of 50 and raises the alarm.
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 60.0f));
  const auto r = receiveNext();
  EXPECT_EQ(r.msgType, 0xFEF1);
  // The value 60 (00 00 70 42) and the high limit 50 (00 00 48 42) appear as little-endian floats,
  // followed by the signal name and "HIGH".
  const Bytes expected =
      Bytes{0x00, 0x01, 0x07, 0x00, 0x02, 0x00, 0x10, 0x00, 0x04, 0x00, 0x01} + DAY_17533 +
      Bytes{0x01, 0x00, 0x01} + Bytes{0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00} +
      Bytes{0x00, 0x00, 0x00, 0x00, 0x14} + nameBytes("AI.FLOW.X") + nameBytes("HIGH");
  EXPECT_EQ(lastBody(), expected);
}

TEST_F(SimulatedNetwork, ALogicalAlarmWithoutStatusByteAndUntimed) {
  auto rtu = rtu1();
  rtu.options.alarmStatus = false;
  rtu.options.alarmUntimed = true;
  network_->addRtu(rtu);
  ASSERT_EQ(BSIRouteAlarms(1), 1);
  ASSERT_TRUE(network_->setValue("RTU1", "DI.PUMP.RUN", 0.0f));
  receiveNext();
  // Because the alarm is untimed, the three bytes after the day are zero.
  const Bytes expected = Bytes{0x00, 0x01, 0x07, 0x00, 0x02, 0x00, 0x11, 0x00, 0x00, 0x44, 0x01} +
                         DAY_17533 + Bytes{0x00, 0x00, 0x00} + Bytes(6, 0x00) +
                         nameBytes("DI.PUMP.RUN") + nameBytes("OFF");
  EXPECT_EQ(lastBody(), expected);
  // On again: the state bit.
  ASSERT_TRUE(network_->setValue("RTU1", "DI.PUMP.RUN", 1.0f));
  receiveNext();
  // Turning the pump on keeps 0x44 at byte 9 and sets 0x80 at byte 8, where off had 0x00.
  EXPECT_EQ(lastBody()[9], 0x44);
  EXPECT_EQ(lastBody()[8], 0x80);
}

TEST_F(SimulatedNetwork, AlarmsGoOutOnlyWhileRoutedAndNotWhenInhibited) {
  network_->addRtu(rtu1());
  // Alarms are not routed yet, so this crossing is dropped and counted.
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 60.0f));
  EXPECT_EQ(network_->alarmsDropped(), 1u);
  ASSERT_EQ(BSIRouteAlarms(1), 1);
  // After the bits set by "A", the crossing below the low limit of 10 raises no alarm, as the
  // empty receive shows.
  ASSERT_TRUE(network_->setBits("RTU1", "AI.FLOW.X", "A"));
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 5.0f));
  ASSERT_TRUE(network_->setValue("RTU1", "AI.FLOW.X", 20.0f));  // within the limits: no alarm
  EXPECT_EQ(receiveNext(50).result, 2);
  // sendRer delivers a two-byte alarm body at once: 0x01, then the given number.
  ASSERT_TRUE(network_->sendRer("RTU1", 5));
  EXPECT_EQ(receiveOnce().msgType, 0xFEF1);
  EXPECT_EQ(lastBody(), (Bytes{0x01, 0x05}));
}

TEST_F(SimulatedNetwork, ADatabaseChangeFailsStaleMsdsUntilTheyAreLearntAgain) {
  network_->addRtu(rtu1());
  // The database change moves RTU1 to version 3 and renumbers its MSDs.
  ASSERT_TRUE(network_->changeDatabase("RTU1"));
  ASSERT_EQ(sendRequest(7, 0xA0, 1, READ_FLOW_BY_MSD), 1);
  receiveNext();
  // A request with version 2 is refused with 0x80 0x01 0x04.
  EXPECT_EQ(lastBody(), (Bytes{0x80, 0x01, 0x04}));
  ASSERT_EQ(
      sendRequest(7, 0xA0, 1, Bytes{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x01} + nameBytes("AI.FLOW.X")),
      1);
  receiveNext();
  // The read by name gives the new MSD 0x0110 and version 3 in its trailing bytes.
  EXPECT_EQ(lastBody(), (Bytes{0x00, 0x01, 0x02, 0x00, 0x00, 0xCC, 0x41, 0x10, 0x01, 0x03, 0x00}));
  // A read by MSD with the version and MSD just learnt succeeds again.
  ASSERT_EQ(sendRequest(7, 0xA0, 1, {0x00, 0x01, 0xC0, 0x03, 0x00, 0xFF, 0x01, 0x10, 0x01}), 1);
  receiveNext();
  EXPECT_EQ(lastBody(), (Bytes{0x00, 0x01, 0x02, 0x00, 0x00, 0xCC, 0x41}));
}

// The plant's own account of what happened, for checkers that judge the driver by it: what each
// message carried and which request it answers, which writes the RTU took, every change of every
// signal, and the messages that were injected rather than built from the database.
TEST_F(SimulatedNetwork, TheTruthBehindEachMessageIsKept) {
  network_->addRtu(rtu1());
  ASSERT_EQ(BSIRouteAlarms(1), 1);
  // A read by name of both signals with their MSDs and version; the second name is unknown.
  ASSERT_EQ(
      sendRequest(7, 0xA0, 40, {0x04, 0x03, 0xD0, 0x01, 0xFF, 0x02, 'A', 'I', '.', 'F', 'L',
                                'O',  'W',  '.',  'X',  0x00, 'N',  '.', 'O', '.', 'X', 0x00}),
      1);
  receiveNext();
  auto origin = network_->deliveries().back().origin;
  // The first message answers request 0, the first request sent, and carries the version the RTU
  // held.
  EXPECT_EQ(origin.answers, 0u);
  EXPECT_EQ(origin.versionSent, 2);
  EXPECT_FALSE(origin.injected);
  ASSERT_EQ(origin.carried.size(), 2u);
  ASSERT_TRUE(origin.carried[0]);
  EXPECT_EQ(origin.carried[0]->signal, 0u);
  EXPECT_EQ(origin.carried[0]->state.value, 25.5f);
  // An unknown name leaves an empty slot in carried, so slots keep the request's order.
  EXPECT_FALSE(origin.carried[1]) << "refused: no such name";

  // A write of 60 to the flow by MSD: taken, a change, and the alarm it raises names the flow.
  ASSERT_EQ(
      sendRequest(7, 0xA0, 41, {0x80, 0x02, 0x00, 0xFF, 0x01, 0x10, 0x00, 0x0B, 0, 0, 0x70, 0x42}),
      1);
  // Counting from request 1 leaves only the write.
  const auto requests = network_->requestsSince(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].served);
  ASSERT_EQ(requests[0].taken.size(), 1u);
  EXPECT_EQ(requests[0].taken[0].signal, 0u);
  EXPECT_EQ(requests[0].taken[0].state.value, 60.0f);
  const auto changes = network_->changesSince(0);
  // The list starts with the initial state, and its third entry is the write.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].cause, standin::sim::SignalChange::Cause::Initial);
  EXPECT_EQ(changes[2].cause, standin::sim::SignalChange::Cause::Write);
  EXPECT_EQ(changes[2].state.value, 60.0f);
  receiveNext();  // the alarm the write raised, made before the reply that confirms the write
  receiveNext();
  // Counting from delivery 1 skips the read reply and leaves the alarm and the write's reply.
  const auto delivered = network_->deliveriesSince(1);
  ASSERT_EQ(delivered.size(), 2u);
  ASSERT_EQ(delivered[0].origin.carried.size(), 1u);
  EXPECT_EQ(delivered[0].origin.carried[0]->state.value, 60.0f);
  EXPECT_FALSE(delivered[0].origin.answers);
  EXPECT_EQ(delivered[1].origin.answers, 1u);
  EXPECT_TRUE(delivered[1].origin.carried.empty());
  // Sequence numbers give the order of deliveries: the alarm was made first.
  EXPECT_LT(delivered[0].sequence, delivered[1].sequence);

  // A rebuilt database changes every signal; a malformed message is marked as injected.
  standin::sim::ScenarioEvent rebuild;
  rebuild.action = standin::sim::ScenarioEvent::Action::DatabaseChange;
  rebuild.rtu = "RTU1";
  // The scheduled rebuild and the malformed message take effect through the scenario, not through
  // direct calls.
  network_->schedule(rebuild);
  standin::sim::ScenarioEvent garbled;
  garbled.action = standin::sim::ScenarioEvent::Action::Malformed;
  garbled.rtu = "RTU1";
  garbled.kind = "reply_truncated_value";
  // The gate value comes back as the msgId of the injected message.
  garbled.gate = 9;
  network_->schedule(garbled);
  const auto r = receiveNext();
  EXPECT_EQ(r.msgId, 9);
  EXPECT_TRUE(network_->deliveries().back().origin.injected);
  // The three earlier changes are skipped, which leaves one entry for each of the two signals
  // rebuilt.
  const auto rebuilt = network_->changesSince(3);
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0].cause, standin::sim::SignalChange::Cause::DatabaseChange);
  EXPECT_EQ(rebuilt[0].dbVersion, 3);
  EXPECT_EQ(rebuilt[0].state.msd, 0x110);
}

// Faults a scenario schedules: receive calls and sends that fail for a while.
TEST_F(SimulatedNetwork, ScheduledReceiveAndSendFailures) {
  network_->addRtu(rtu1());
  standin::sim::ScenarioEvent receives;
  receives.action = standin::sim::ScenarioEvent::Action::ReceiveFailures;
  receives.count = 2;
  receives.code = -3;
  network_->schedule(receives);
  standin::sim::ScenarioEvent sends;
  sends.action = standin::sim::ScenarioEvent::Action::SendFailures;
  sends.count = 1;
  sends.code = -105;
  network_->schedule(sends);
  // The two scheduled receive failures are used up, and then the receive reports empty.
  EXPECT_EQ(receiveOnce().result, -3);
  EXPECT_EQ(receiveOnce().result, -3);
  EXPECT_EQ(receiveOnce().result, 2);
  // One send failure is scheduled, so the repeated request goes through.
  EXPECT_EQ(sendRequest(7, 0xA0, 1, READ_FLOW_BY_MSD), -105);
  EXPECT_EQ(sendRequest(7, 0xA0, 1, READ_FLOW_BY_MSD), 1);
}

TEST(RtuClock, CountsDaysFrom1977AndFourSecondUnitsWithTicks) {
  using standin::sim::rtuTimeAt;
  struct Case {
    standin::sim::CivilTime start;
    std::uint64_t ms;
    std::uint16_t day;
    std::uint16_t unit;
    std::uint8_t ticks;
  };
  // In the 23:59:56 case, 86396 s is 21599 units of 4 s, and the 3980 ms added are 199 ticks of 20
  // ms within that unit. In the last case, 1000 ms after 23:59:59 rolls over to unit 0 of the next
  // day.
  const std::vector<Case> cases{
      {{1977, 1, 1, 0, 0, 0}, 0, 1, 0, 0},       {{1977, 3, 1, 0, 0, 0}, 0, 60, 0, 0},
      {{1980, 2, 29, 0, 0, 0}, 0, 1155, 0, 0},   {{1980, 12, 31, 0, 0, 0}, 0, 1461, 0, 0},
      {{1981, 1, 1, 0, 0, 0}, 0, 1462, 0, 0},    {{2000, 1, 1, 0, 0, 0}, 0, 8401, 0, 0},
      {{2000, 2, 29, 0, 0, 0}, 0, 8460, 0, 0},   {{1977, 1, 1, 23, 59, 56}, 3980, 1, 21599, 199},
      {{1977, 1, 1, 23, 59, 59}, 1000, 2, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = rtuTimeAt(c.start, c.ms);
    EXPECT_EQ(t.dayNumber, c.day) << c.start.year << "-" << c.start.month << "-" << c.start.day;
    EXPECT_EQ(t.timeOfDay, c.unit);
    EXPECT_EQ(t.ticks, c.ticks);
  }
}

}  // namespace
}  // namespace dedado::test
