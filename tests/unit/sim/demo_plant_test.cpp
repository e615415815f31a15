// The demo plant end to end through the OpenBSI calls alone, as the driver makes them: a receive
// thread registers, routes alarms and RBE messages and takes every message, while the host's
// thread reads, writes and initialises RBE; the plant's scenario (alarms, an outage and its
// recovery, a database change) runs on the test clock, its minute passing at once.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "bsi_calls.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "plant/plant_file.h"
#include "platform/test_clock.h"
#include "support/bytes.h"
#include "support/standins.h"

namespace dedado::test {
namespace {

namespace clock = standin::clock;

struct Received {
  std::uint64_t at;
  Reception message;
};

class DemoPlant : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    const auto loaded = standin::plant::loadPlantFile(DEDADO_EXAMPLES_DIR "/demo-plant.toml");
    ASSERT_TRUE(loaded.plant) << loaded.error;
    network_ = standin::plant::install(*loaded.plant);
    clock::enrolThisThread();
    clock::expectThreads(1);
    receiver_ = std::thread([this] { receiveLoop(); });
  }

  void TearDown() override {
    stop_ = true;
    if (receiver_.joinable()) {
      EXPECT_TRUE(clock::waitFor([this] { return ended_.load(); }));
      receiver_.join();
    }
    StandinTest::TearDown();
  }

  // The driver's receive thread, reduced to what reaches OpenBSI.
  void receiveLoop() {
    Sleep(1000);
    BSIRegisterMEX(-1, 64, 100, "QELVAN");
    BSIRouteAlarms(1);
    BSIRouteRBE(1);
    while (!stop_) {
      Reception r = receiveOnce();
      if (r.result == 2) {
        Sleep(8);
        continue;
      }
      if (r.msgType == 0xFEF1) BSIAlmThrottle(0);
      std::lock_guard lock(mutex_);
      received_.push_back({clock::now(), std::move(r)});
    }
    BSIUNRegisterMEX();
    ended_ = true;
  }

  // Waits for the first message after `from` that `match` accepts.
  Received await(std::size_t& from, const std::function<bool(const Reception&)>& match) {
    Received found{};
    const bool seen = clock::waitFor([&] {
      std::lock_guard lock(mutex_);
      for (; from < received_.size(); ++from) {
        if (match(received_[from].message)) {
          found = received_[from++];
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(seen);
    return found;
  }

  Received reply(std::size_t& from, std::uint16_t msgId) {
    return await(from, [&](const Reception& r) {
      return r.result == 1 && r.msgType == 0xFE60 && r.msgId == msgId;
    });
  }

  static void sleepUntil(std::uint64_t virtualMs) {
    const auto now = clock::now();
    if (virtualMs > now) Sleep(static_cast<std::uint32_t>(virtualMs - now));
  }

  std::shared_ptr<standin::sim::Network> network_;
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::vector<Received> received_;
};

const Bytes READ_SUCTION_BY_NAME =
    Bytes{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x01} + nameBytes("suct.press.pv");

TEST_F(DemoPlant, RepliesReportsAlarmsAndFaultsThroughTheOpenBsiCalls) {
  std::size_t next = 0;
  std::uint8_t nodeInfo[60] = {60};
  ASSERT_EQ(BSINetNodeByName("TK3", nodeInfo), 1);
  EXPECT_EQ(nodeInfo[3], 12);

  // A read by name teaches the MSD and version; a read by MSD then gives the value alone.
  ASSERT_EQ(sendRequest(7, 0xA0, 1, READ_SUCTION_BY_NAME), 1);
  auto r = reply(next, 1);
  EXPECT_EQ(head(r.message, 11),
            (Bytes{0x00, 0x01, 0x02, 0x00, 0x40, 0xCE, 0x43, 0x10, 0x00, 0x0C, 0x00}));
  ASSERT_EQ(sendRequest(7, 0xA0, 1, {0x00, 0x01, 0xC0, 0x0C, 0x00, 0xFF, 0x01, 0x10, 0x00}), 1);
  EXPECT_EQ(head(reply(next, 1).message, 7), (Bytes{0x00, 0x01, 0x02, 0x00, 0x40, 0xCE, 0x43}));

  // Writes: the set point is taken; the read-only trip and the inhibited valve are refused.
  ASSERT_EQ(sendRequest(7, 0xA0, 4,
                        {0x80, 0x0C, 0x00, 0xFF, 0x01, 0x13, 0x00, 0x0B, 0x00, 0x00, 0x7A, 0x44}),
            1);
  EXPECT_EQ(head(reply(next, 4).message, 2), (Bytes{0x00, 0x00}));
  EXPECT_EQ(network_->signal("COMP", "ENG.SPEED.SP")->value, 1000.0f);
  ASSERT_EQ(sendRequest(7, 0xA0, 7, {0x80, 0x0C, 0x00, 0xFF, 0x01, 0x22, 0x00, 0x09}), 1);
  EXPECT_EQ(head(reply(next, 7).message, 3), (Bytes{0x80, 0x01, 0x06}));
  ASSERT_EQ(sendRequest(7, 0xA0, 8,
                        Bytes{0x84, 0xFF, 0x01} + nameBytes("RECYC.VALVE.OUT") +
                            Bytes{0x0B, 0, 0, 0x20, 0x42}),
            1);
  EXPECT_EQ(head(reply(next, 8).message, 3), (Bytes{0x80, 0x01, 0x06}));

  // An RBE init request is answered with msgId 0xFFFF.
  ASSERT_EQ(sendRequest(12, 0xA2, 0xFFFF, {0x03, 0x01, 0x64, 0x00, 0x01, 0x02, 0x00, 0x00, 0x03}),
            1);
  reply(next, 0xFFFF);

  // At 8 s the discharge pressure passes its high limit: an alarm, then an RBE report.
  auto alarm =
      await(next, [](const Reception& m) { return m.msgType == 0xFEF1 && m.rtuAddress == 7; });
  EXPECT_EQ(alarm.at, 8040u);
  EXPECT_EQ(alarm.message.data[1], 1);     // one record
  EXPECT_EQ(alarm.message.data[6], 0x11);  // MSD of DISCH.PRESS.PV
  auto report =
      await(next, [](const Reception& m) { return m.msgType == 0xFEF2 && m.rtuAddress == 7; });
  EXPECT_EQ(report.message.data[0], 0x85);
  EXPECT_EQ(report.at, 10040u);
  ASSERT_EQ(sendRequest(7, 0xA2, 0xFFFF, {0x08, 0x01, report.message.data[11]}, false), 1);

  // The well site is offline from 20 s to 35 s.
  sleepUntil(21000);
  ASSERT_EQ(sendRequest(21, 0xA0, 13, {0x00, 0x01, 0xC0, 0x02, 0x00, 0xFF, 0x01, 0x00, 0x02}), 1);
  auto failed = await(next, [](const Reception& m) { return m.result == -110; });
  EXPECT_EQ(failed.message.msgId, 13);
  sleepUntil(36000);
  ASSERT_EQ(sendRequest(21, 0xA0, 13, {0x00, 0x01, 0xC0, 0x02, 0x00, 0xFF, 0x01, 0x00, 0x02}), 1);
  // The flow fell below its limit while the site was offline; its value is there now.
  EXPECT_EQ(head(reply(next, 13).message, 7), (Bytes{0x00, 0x01, 0x02, 0x00, 0x00, 0x16, 0x43}));

  // From 40 s the compressor's database is version 13 with new MSDs.
  sleepUntil(41000);
  ASSERT_EQ(sendRequest(7, 0xA0, 1, {0x00, 0x01, 0xC0, 0x0C, 0x00, 0xFF, 0x01, 0x10, 0x00}), 1);
  EXPECT_EQ(head(reply(next, 1).message, 3), (Bytes{0x80, 0x01, 0x04}));
  ASSERT_EQ(sendRequest(7, 0xA0, 1, READ_SUCTION_BY_NAME), 1);
  EXPECT_EQ(head(reply(next, 1).message, 11),
            (Bytes{0x00, 0x01, 0x02, 0x00, 0x40, 0xCE, 0x43, 0x10, 0x01, 0x0D, 0x00}));

  // Time sync, a lost reply, a full buffer pool and the shutdown notice.
  ASSERT_EQ(BSIForceTimeSync(), 1);
  await(next, [](const Reception& m) { return m.msgType == 0xFF84; });
  ASSERT_TRUE(network_->loseReplies("TK3", 1));
  ASSERT_EQ(sendRequest(12, 0xA0, 9, {0x00, 0x01, 0xC0, 0x04, 0x00, 0xFF, 0x01, 0x00, 0x01}), 1);
  EXPECT_EQ(await(next, [](const Reception& m) { return m.result == -106; }).message.msgId, 9);
  network_->setReturnBuffers(0);
  EXPECT_EQ(sendRequest(12, 0xA0, 9, {0x00, 0x01, 0xC0, 0x04, 0x00, 0xFF, 0x01, 0x00, 0x01}), -105);
  network_->setReturnBuffers(64);

  // At 60 s the tank farm asks for a new init request.
  auto reinit =
      await(next, [](const Reception& m) { return m.msgType == 0xFEF2 && m.data[0] == 0x82; });
  EXPECT_EQ(reinit.message.rtuAddress, 12);
  EXPECT_EQ(reinit.at, 60000u);

  network_->announceShutdown();
  await(next, [](const Reception& m) { return m.msgType == 0xFF01; });
  EXPECT_GE(network_->acks().size(), 1u);
  EXPECT_GT(clock::now(), 60000u);
}

}  // namespace
}  // namespace dedado::test
