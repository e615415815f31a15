// Start-up and stop against the stand-ins, each test in a fresh current directory. Tests that
// start a receive thread end it through the host's wait and wait for it to give back its mark.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>

#include "database/msd_database.h"
#include "lifecycle/start.h"
#include "lifecycle/stop.h"
#include "receive_stack_watch.h"
#include "state/tables.h"
#include "state/write_handshake.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"
#include "wire/bsi_header.h"

namespace dedado {
namespace {

class Startup : public test::StandinTest {
 protected:
  void TearDown() override {
    // Never leave a receive thread on a block that is about to be freed.
    if (running()) {
      standin::host::requestStop();
      EXPECT_TRUE(waitForReceiveEnd());
    }
    StandinTest::TearDown();
  }

  std::int32_t start(std::uint32_t active, std::int32_t pollPeriod, std::int32_t driverNo) {
    data_ = {};
    data_.active = active;
    data_.pollPeriod = pollPeriod;
    VpiRequest request{block_.raw(), VPI_START, driverNo, 0, &data_};
    return startDriver(request);
  }

  bool running() { return block_->receiveRunning.load(std::memory_order_acquire) == 1; }
  bool waitForReceiveEnd() {
    return standin::clock::waitFor([this] { return !running(); });
  }
  // Waits until the receive thread has removed the host client and ended.
  void waitForShutdown(std::size_t clientsRemoved = 1) {
    ASSERT_TRUE(standin::host::waitForClientsRemoved(clientsRemoved));
    ASSERT_TRUE(waitForReceiveEnd());
  }

  static std::vector<std::string> registrationNames() {
    std::vector<std::string> names;
    for (const auto& r : standin::bsi::registrations()) names.push_back(r.name);
    return names;
  }

  VpiState& state() { return block_.state(); }

  test::FreshDirectory directory_;
  test::InstanceBlock block_;
  StartData data_{};
};

TEST_F(Startup, InactiveInstanceOnlyRecordsActive) {
  std::ofstream("dedADO.int") << "ALARM=ON\n";
  EXPECT_EQ(start(0, 250, 7), VPI_DONE);
  EXPECT_EQ(state().active, 0u);
  EXPECT_EQ(state().pollPeriod, 0);
  EXPECT_EQ(state().driverNo, 0);
  EXPECT_EQ(state().alarmsOn, 0);
  EXPECT_EQ(state().gates[0].status, 0);  // the zero-filled block, not reset
  EXPECT_TRUE(standin::bsi::registrations().empty());
  EXPECT_EQ(standin::bsi::counts().netFileVer, 0u);
  EXPECT_TRUE(standin::host::clientsMade().empty());
  EXPECT_TRUE(logTexts().empty());
  EXPECT_TRUE(pauseDurations().empty());
  EXPECT_FALSE(running());
}

// Without either file, start-up goes on with its own defaults, whatever the block held before.
TEST_F(Startup, WithoutFilesTheDefaultsHold) {
  state().alarmsOn = 1;
  state().rbeOn = 1;
  state().rbeRate = 7;
  state().rbeCount = 5;
  state().writePending.store(5);
  state().gates[9] = {.value = 0x1234,
                      .rtuAddress = 7,
                      .msd = 0x55,
                      .dbVersion = 3,
                      .status = GATE_OK,
                      .flags = 0x13};
  standin::host::stopAfterWaits(1);

  ASSERT_EQ(start(1, 100, 1), VPI_DONE);
  waitForShutdown();
  EXPECT_EQ(state().alarmsOn, 0);
  EXPECT_EQ(state().rbeOn, 0);
  EXPECT_EQ(state().rbeRate, 3000);
  EXPECT_EQ(state().rbeCount, 0);
  EXPECT_EQ(state().writePending.load(), NO_GATE) << "no write in flight";
  EXPECT_EQ(state().gates[9].rtuAddress, 0) << "the tables are reset";
  EXPECT_EQ(state().gates[9].msd, 0);
  EXPECT_EQ(state().gates[9].status, GATE_PENDING);
  EXPECT_TRUE(standin::host::logged("DedADO: Can not find QelMSD.dat file !"));
  EXPECT_TRUE(standin::host::logged("DedADO: File DedADO.int not found !"));
  EXPECT_TRUE(standin::bsi::routeArguments().empty()) << "no alarm or RBE routing asked for";
}

TEST_F(Startup, FailedRegistrationKeepsOnlyTheSettings) {
  struct Case {
    std::int32_t pollPeriod;
    std::int32_t stored;
  };
  for (const auto& c :
       {Case{0, 100}, Case{-5, 100}, Case{99, 100}, Case{100, 100}, Case{250, 250}}) {
    SCOPED_TRACE(c.pollPeriod);
    test::resetStandins();
    bsi()->queueRegisterResults({0});
    EXPECT_EQ(start(1, c.pollPeriod, 0x1207), VPI_COMM_FAIL);
    EXPECT_EQ(state().pollPeriod, c.stored);
    EXPECT_EQ(state().active, 1u);
    EXPECT_EQ(state().driverNo, 0x07);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"DedADO: Can not Registered to BSI(0)",
                                                    "DedADO: BsiSetup.exe is not running !"}));
    EXPECT_EQ(registrationNames(), std::vector<std::string>{"QelStrt"});
    EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{1000});
    EXPECT_EQ(state().gates[0].status, 0);  // tables untouched
    EXPECT_EQ(state().rbeRate, 0);
    EXPECT_TRUE(standin::host::clientsMade().empty());
    EXPECT_FALSE(running());
  }
}

TEST_F(Startup, StartsWithTheSavedMsdsAndTheConfigurationAndEndsWithTheHostsWait) {
  // A saved table in which gate 3 was good; the configuration in the current directory.
  resetTables(state());
  state().gates[3] = {.value = 0x41200000,
                      .rtuAddress = 7,
                      .msd = 0x1234,
                      .dbVersion = 0x7724,
                      .status = GATE_OK,
                      .flags = 0x13};
  saveMsdDatabase(state());
  std::memset(block_.raw(), 0, STATE_SIZE);
  test::resetStandins();
  std::ofstream("dedADO.int") << "ALARM = ON\r\nRBE = ON, 30\r\n";
  bsi()->setNetFileVersion(0x1111, 0x2256);
  standin::host::setNextClientId(23);
  standin::host::stopAfterWaits(2);
  const test::ReceiveStackWatch stack;
  ASSERT_TRUE(stack.watching()) << stack.why();

  ASSERT_EQ(start(1, 250, 7), VPI_DONE);
  waitForShutdown();

  EXPECT_EQ(state().pollPeriod, 250);
  EXPECT_EQ(state().driverNo, 7);
  EXPECT_EQ(state().clientId, 23);
  EXPECT_EQ(state().netFileVersion, 0x56);
  EXPECT_EQ(state().alarmsOn, 1);
  EXPECT_EQ(state().rbeOn, 1);
  EXPECT_EQ(state().rbeRate, 300);
  EXPECT_EQ(state().writePending.load(), NO_GATE) << "no write in flight";
  // A slot the file bound waits for its gate's compile; every other slot is pending.
  const GateSlot& g = state().gates[3];
  EXPECT_EQ(g.status, GATE_NOT_COMPILED);
  EXPECT_EQ(g.msd, 0x1234);
  EXPECT_EQ(g.dbVersion, 0x7724);
  EXPECT_EQ(g.rtuAddress, 7);
  EXPECT_EQ(g.value, 0x41200000u);
  EXPECT_EQ(g.flags, 0x12) << "the status bits as saved, but no value of this run";
  for (std::size_t id = 0; id < GATE_TABLE_SIZE; ++id) {
    if (id != 3) {
      ASSERT_EQ(state().gates[id].status, GATE_PENDING) << id;
    }
  }
  EXPECT_EQ(state().rtus[0].rtuAddress, RTU_FREE);

  const auto clients = standin::host::clientsMade();
  ASSERT_EQ(clients.size(), 1u);
  EXPECT_EQ(clients[0].name, "Britol_No_07");
  EXPECT_EQ(clients[0].one, 1);
  EXPECT_EQ(clients[0].zero, 0);
  EXPECT_EQ(standin::host::clientsRemoved(), std::vector<std::uint8_t>{23});
  EXPECT_EQ(registrationNames(), (std::vector<std::string>{"QelStrt", "QELVAN"}));
  EXPECT_EQ(standin::bsi::routeArguments(), (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "DedADO: Read Bristol database from file !!",
                            "DedADO: Support Alarm handler !!!",
                            "DedADO: Support RBE handler, SCAN RATE=30 sec",
                            "DedADO: Start Receive Thread",
                            "DedADO: ShutDown Receive thread",
                        }));
  // One second on the host's thread, one on the receive thread, which then met two empty passes.
  const auto own = standin::clock::pausesOf(std::this_thread::get_id());
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].milliseconds, 1000u);
  EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{1000, 1000, 8, 8}));
  const std::size_t receiveStack = stack.size();
  // 32 KiB, written out: a check against the driver's own constant would pass whatever it held.
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's thread start enlarges small stacks for its own bookkeeping.
  EXPECT_GE(receiveStack, 32768u);
#else
  EXPECT_EQ(receiveStack, 32768u);
#endif
}

TEST_F(Startup, SecondStartWhileTheReceiveThreadRunsIsRefused) {
  ASSERT_EQ(start(1, 100, 3), VPI_DONE);
  ASSERT_TRUE(running());
  state().gates[9].msd = 0;

  EXPECT_EQ(start(1, 500, 4), VPI_REJECT);
  EXPECT_EQ(state().pollPeriod, 100);
  EXPECT_EQ(state().driverNo, 3);
  EXPECT_EQ(standin::host::clientsMade().size(), 1u);
  EXPECT_EQ(standin::host::countLogged(
                "DedADO: Receive thread of this instance still running, start refused"),
            1u);

  standin::host::requestStop();
  waitForShutdown();
  EXPECT_EQ(registrationNames(), (std::vector<std::string>{"QelStrt", "QELVAN"}));

  // Once the host's wait has ended that thread, a start works as the first one did.
  standin::host::reset();
  standin::host::stopAfterWaits(1);
  EXPECT_EQ(start(1, 500, 4), VPI_DONE);
  waitForShutdown();
  EXPECT_EQ(state().pollPeriod, 500);
  ASSERT_EQ(standin::host::clientsMade().size(), 1u);
  EXPECT_EQ(standin::host::clientsMade()[0].name, "Britol_No_04");
  EXPECT_EQ(registrationNames(),
            (std::vector<std::string>{"QelStrt", "QELVAN", "QelStrt", "QELVAN"}));
}

TEST_F(Startup, RefusedHostClientStartsNoThread) {
  standin::host::setMkClientResult(0x10000 | 3);  // a 16-bit 3
  EXPECT_EQ(start(1, 100, 7), VPI_REJECT);
  EXPECT_EQ(standin::host::clientsMade().size(), 1u);
  EXPECT_EQ(registrationNames(), std::vector<std::string>{"QelStrt"});
  EXPECT_FALSE(running());
  EXPECT_EQ(state().gates[0].status, GATE_PENDING);  // start-up has no undo

  // A result whose low 16 bits are 0 is a made client.
  standin::host::setMkClientResult(0x10000);
  standin::host::stopAfterWaits(0);
  EXPECT_EQ(start(1, 100, 7), VPI_DONE);
  waitForShutdown();
}

TEST_F(Startup, ClientNamesOfEveryDriverNumberFitTheirBuffer) {
  struct Case {
    std::int32_t driverNo;
    const char* name;  // nullptr: does not fit
  };
  for (const auto& c :
       {Case{7, "Britol_No_07"}, Case{0, "Britol_No_00"}, Case{123, "Britol_No_123"},
        Case{-5, "Britol_No_-05"}, Case{999999999, "Britol_No_999999999"},
        Case{-99999999, "Britol_No_-99999999"}, Case{1000000000, nullptr},
        Case{-100000000, nullptr}, Case{INT_MIN, nullptr}}) {
    SCOPED_TRACE(c.driverNo);
    char name[CLIENT_NAME_SIZE];
    EXPECT_EQ(formatClientName(c.driverNo, name), c.name != nullptr);
    if (c.name != nullptr) {
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST_F(Startup, DriverNumberTooLongForTheClientNameIsRefused) {
  EXPECT_EQ(start(1, 100, 1234567890), VPI_REJECT);
  EXPECT_TRUE(standin::host::clientsMade().empty());
  EXPECT_TRUE(standin::host::logged(
      "DedADO: Driver number 1234567890 too long for the client name, not started"));
  EXPECT_FALSE(running());
}

// The write handshake across the two threads: the receive thread stores the gate's status and
// then posts the outcome for the write that awaits the gate.
TEST_F(Startup, EmptyReplyAnswersAnAwaitedWriteAfterItsStatus) {
  resetTables(state());
  state().gates[5] = {
      .value = 0, .rtuAddress = 7, .msd = 0x40, .dbVersion = 1, .status = GATE_OK, .flags = 0};
  saveMsdDatabase(state());
  ASSERT_EQ(start(1, 100, 1), VPI_DONE);
  ASSERT_EQ(load(state().gates[5].status), GATE_NOT_COMPILED);
  // Compiled since, with a value from the RTU.
  store(state().gates[5].status, GATE_PENDING);
  store(state().gates[5].flags, FLAG_HAS_VALUE);

  ASSERT_TRUE(claimWrite(state(), 5));
  bsi()->queueMessage(MSG_RDB_REPLY, 5, 7, {0x00, 0x00});
  ASSERT_TRUE(standin::clock::waitFor([this] { return !writeAwaited(state(), 5); }));
  EXPECT_EQ(load(state().gates[5].status), GATE_OK);
  EXPECT_EQ(takeWriteOutcome(state()), WRITE_DONE);
  EXPECT_EQ(state().writePending.load(), NO_GATE);
}

// A value the file saved is no value of this run: a gate written before its first reply of this
// run still answers reads pending after the confirmation (as a gate that never had a value).
TEST_F(Startup, ASavedValueIsNoValueAConfirmationCanReveal) {
  resetTables(state());
  state().gates[5] = {.value = 0x41200000,
                      .rtuAddress = 7,
                      .msd = 0x40,
                      .dbVersion = 1,
                      .status = GATE_OK,
                      .flags = FLAG_HAS_VALUE};
  saveMsdDatabase(state());
  ASSERT_EQ(start(1, 100, 1), VPI_DONE);
  store(state().gates[5].status, GATE_PENDING);  // compiled since

  ASSERT_TRUE(claimWrite(state(), 5));
  bsi()->queueMessage(MSG_RDB_REPLY, 5, 7, {0x00, 0x00});
  ASSERT_TRUE(standin::clock::waitFor([this] { return !writeAwaited(state(), 5); }));
  EXPECT_EQ(takeWriteOutcome(state()), WRITE_DONE);
  EXPECT_EQ(load(state().gates[5].status), GATE_PENDING) << "the saved 10.0 is not answered";
}

TEST_F(Startup, StopEndsTheRegistrationOnly) {
  for (const auto& [result, lines] :
       {std::pair{0, std::vector<std::string>{}},
        std::pair{-4, std::vector<std::string>{"DedADO: UNRegisterMex failed"}}}) {
    test::resetStandins();
    bsi()->setUnregisterResult(result);
    VpiRequest request{block_.raw(), VPI_STOP, 0, 0, nullptr};
    EXPECT_EQ(stopDriver(request), VPI_DONE);
    EXPECT_EQ(standin::bsi::counts().unregister, 1u);
    EXPECT_EQ(logTexts(), lines);
  }
}

}  // namespace
}  // namespace dedado
