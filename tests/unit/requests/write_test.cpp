#include <cstring>
#include <optional>

#include "gate_io_fixture.h"
#include "outside/openbsi.h"
#include "receive/dispatch.h"
#include "receive/receive_thread.h"
#include "receive/reply_message.h"
#include "wire/bsi_header.h"

namespace dedado::test {
namespace {

class WriteTest : public GateIoTest {};

TEST_F(WriteTest, LogicalWriteByMsdIsEightBytesAndEndsWithTheEmptyReply) {
  gate(12) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_PENDING, .flags = 0};
  setCellState(1);
  answerWriteAt(0, 12, WRITE_DONE);

  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].data, (Bytes{0x80, 0x02, 0x00, 0xFF, 0x01, 0x2A, 0x00, 0x09}));
  EXPECT_EQ(sent()[0].msgId(), 12);
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{1});
  EXPECT_EQ(state().writePending.load(), NO_GATE);

  setCellState(0);
  answerWriteAt(1, 12, WRITE_DONE);
  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_DONE);
  EXPECT_EQ(sent()[1].data.back(), 0x0A);
}

TEST_F(WriteTest, AnalogWriteByNameSendsTheFloatBytesAndLogsTheFirstTime) {
  gate(4).rtuAddress = 7;
  setCellFloat(25.5F);
  answerWriteAt(0, 4, WRITE_DONE);

  EXPECT_EQ(write(io(KIND_SIGNAL, 4, "RTU1:AI.VAL.X", GATE_ANALOG)), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].data,
            concat({{0x84, 0xFF, 0x01}, nameBytes("AI.VAL.X"), {0x0B, 0x00, 0x00, 0xCC, 0x41}}));
  EXPECT_EQ(sent()[0].data.size(), 17u);
  EXPECT_EQ(logTexts(), std::vector<std::string>{" DedADO: First time Write addr AI.VAL.X"});
}

// Each bit kind's codes, and the flags bit it sets or clears once the RTU confirmed the write.
TEST_F(WriteTest, BitWritesUpdateTheirFlagOnlyAfterConfirmation) {
  struct Case {
    std::int32_t kind;
    std::uint16_t on;
    std::uint8_t code;
    std::uint8_t flagsBefore;
    std::uint8_t flagsAfter;
  };
  const Case cases[] = {
      {KIND_BIT_M, 1, 0x05, 0x01, 0x11}, {KIND_BIT_M, 0, 0x06, 0xF1, 0xE1},
      {KIND_BIT_A, 1, 0x01, 0x01, 0x41}, {KIND_BIT_A, 0, 0x02, 0xF1, 0xB1},
      {KIND_BIT_C, 1, 0x03, 0x01, 0x21}, {KIND_BIT_C, 0, 0x04, 0xF1, 0xD1},
      {KIND_BIT_Q, 7, 0x07, 0x01, 0x81}, {KIND_BIT_Q, 0, 0x08, 0xF1, 0x71},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " on " << c.on);
    resetStandins();
    gate(20) = {.value = 0,
                .rtuAddress = 7,
                .msd = 0x0044,
                .dbVersion = 5,
                .status = GATE_OK,
                .flags = c.flagsBefore};
    setCellState(c.on);
    answerWriteAt(2, 20, WRITE_DONE);

    EXPECT_EQ(write(io(c.kind, 20, "!QRTU1:DI.VALVE.OPEN", GATE_LOGICAL)), VPI_DONE);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].data, (Bytes{0x80, 0x05, 0x00, 0xFF, 0x01, 0x44, 0x00, c.code}));
    EXPECT_EQ(gate(20).flags, c.flagsAfter);
    EXPECT_EQ(pauseDurations().size(), 3u);
  }
}

TEST_F(WriteTest, BitWriteByNameUsesTheSignalAfterTheFirstColonAndLogsNothing) {
  gate(20) = {
      .value = 0, .rtuAddress = 7, .msd = 0, .dbVersion = 0, .status = GATE_OK, .flags = 0x01};
  setCellState(1);
  answerWriteAt(0, 20, WRITE_DONE);
  EXPECT_EQ(write(io(KIND_BIT_C, 20, "!cRTU1:DI.VALVE.OPEN", GATE_LOGICAL)), VPI_DONE);
  EXPECT_EQ(sent()[0].data, concat({{0x84, 0xFF, 0x01}, nameBytes("DI.VALVE.OPEN"), {0x03}}));
  EXPECT_TRUE(standin::host::log().empty());
}

TEST_F(WriteTest, ARefusedWriteReturnsTheStatusAndLeavesTheFlags) {
  gate(20) = {
      .value = 0, .rtuAddress = 7, .msd = 0x0044, .dbVersion = 5, .status = GATE_OK, .flags = 0x01};
  setCellState(1);
  answerWriteAt(3, 20, WRITE_REFUSED);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_REJECT);
  EXPECT_EQ(gate(20).flags, 0x01);
}

// A write whose reply never comes is a failure: the host must not take it for done.
TEST_F(WriteTest, AWriteWithoutReplyFailsAfter5002PausesAndFreesTheHandshake) {
  gate(20) = {
      .value = 0, .rtuAddress = 7, .msd = 0x0044, .dbVersion = 5, .status = GATE_OK, .flags = 0x01};
  setCellState(1);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_COMM_FAIL);
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>(5002, 1));
  EXPECT_EQ(state().writePending.load(), NO_GATE);
  EXPECT_EQ(gate(20).flags, 0x01) << "no bit update without confirmation";
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Write to gate 20 got no reply in time"});

  // The word is tested after each pause but the last; an outcome posted during the last pause
  // is still taken by the give-up, which finds the word no longer awaiting. (A fresh handshake
  // each time: no answer is owed to the write before.)
  resetStandins();
  resetWriteHandshake(state());
  answerWriteAt(5000, 20, WRITE_DONE);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_DONE);
  EXPECT_EQ(pauseDurations().size(), 5001u);
  resetStandins();
  resetWriteHandshake(state());
  answerWriteAt(5001, 20, WRITE_REFUSED);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_REJECT);
  EXPECT_EQ(pauseDurations().size(), 5002u);
  EXPECT_TRUE(logTexts().empty()) << "an answer came: no time-out line";
  EXPECT_EQ(state().writePending.load(), NO_GATE);
}

// Every way the receive thread answers a write, and what the write reports.
TEST_F(WriteTest, TheOutcomeInTheHandshakeIsTheWritesResult) {
  const struct {
    std::uint32_t outcome;
    std::int32_t result;
  } cases[] = {{WRITE_DONE, VPI_DONE}, {WRITE_REFUSED, VPI_REJECT}, {WRITE_FAILED, VPI_COMM_FAIL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    resetStandins();
    // The gate's status says nothing of the outcome: a read reply may have set it since.
    gate(12) = {.value = 0,
                .rtuAddress = 7,
                .msd = 0x2A,
                .dbVersion = 2,
                .status = GATE_COMM_ERROR,
                .flags = 0};
    answerWriteAt(3, 12, c.outcome);
    EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), c.result);
    EXPECT_EQ(pauseDurations().size(), 4u);
    EXPECT_EQ(state().writePending.load(), NO_GATE);
  }
}

// The answers OpenBSI gives for the request itself end the wait at once: a time-out or a
// communication error for the awaited gate fails the write; for another gate they do not.
TEST_F(WriteTest, ATimeOutOrCommErrorForTheWriteFailsItAtOnce) {
  for (const std::int32_t result : {bsi::RX_TIMEOUT, bsi::RX_COMM_ERROR}) {
    SCOPED_TRACE(result);
    resetStandins();
    gate(12) = {
        .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0};
    gate(13) = {
        .value = 0, .rtuAddress = 7, .msd = 0x2B, .dbVersion = 2, .status = GATE_OK, .flags = 0};
    standin::clock::setPauseHook([this, result](std::uint32_t, std::size_t index) {
      auto header = standin::bsi::receivedHeader(0, index == 0 ? 13 : 12, 7);
      std::memcpy(state().rxHeader, header.data(), header.size());
      if (index <= 1) handleReceiveResult(state(), result);
    });
    EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_COMM_FAIL);
    EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(state().writePending.load(), NO_GATE);
  }
}

// A reply decoded while BSISendData has not yet returned answers the write: the handshake is
// claimed before the send.
TEST_F(WriteTest, AnAnswerDecodedBeforeTheSendReturnsIsNotMissed) {
  gate(12) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0};
  standin::bsi::setSendHook([this](const standin::bsi::SentMessage& message) {
    auto header = standin::bsi::receivedHeader(MSG_RDB_REPLY, message.msgId(), 7);
    std::memcpy(state().rxHeader, header.data(), header.size());
    clearReceiveBuffer(state());
    state().rxData[0] = 0x00;
    state().rxData[1] = 0x00;
    handleReceiveResult(state(), bsi::RX_MESSAGE);
  });
  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_DONE);
  EXPECT_TRUE(pauseDurations().empty());
}

// A late answer to a write that gave up must not end the next write's wait: it finds the word
// awaiting another gate and posts nothing.
TEST_F(WriteTest, ALateAnswerToAnEarlierWriteIsNotTakenForTheNextOne) {
  gate(12) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0};
  gate(13) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2B, .dbVersion = 2, .status = GATE_OK, .flags = 0};
  // Gate 12's write has given up; its empty reply arrives during gate 13's wait.
  answerWriteAt(2, 12, WRITE_DONE);
  EXPECT_EQ(write(io(KIND_SIGNAL, 13, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_COMM_FAIL);
  EXPECT_EQ(pauseDurations().size(), 5002u);
}

// A write that gave up leaves its answer owed. The next write of the same gate waits for that
// answer before it sends, so that a late confirmation is never taken for its own (reporting done
// what may never have reached the RTU); when the owed answer does not come within a write's wait,
// it sends all the same. A write of another gate does not wait.
TEST_F(WriteTest, TheNextWriteOfAGateWhoseWriteGaveUpWaitsForTheOwedAnswer) {
  struct Case {
    const char* name;
    std::uint16_t gate;
    std::optional<std::size_t> lateAnswerAt;  // the pause at which the owed confirmation comes
    std::size_t ownAnswerAt;                  // the pause at which this write's refusal comes
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the owed answer comes",
       12,
       3,
       4,
       {"DedADO: Write to gate 12 waits for the answer to its earlier write"}},
      {"the owed answer never comes",
       12,
       std::nullopt,
       5002,
       {"DedADO: Write to gate 12 waits for the answer to its earlier write",
        "DedADO: Write to gate 12: its earlier write's answer did not come, sent all the same"}},
      {"another gate", 13, 3, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetStandins();
    resetWriteHandshake(state());
    for (const std::uint16_t id : {std::uint16_t{12}, std::uint16_t{13}}) {
      gate(id) = {.value = 0,
                  .rtuAddress = 7,
                  .msd = static_cast<std::uint16_t>(id + 0x20U),
                  .dbVersion = 2,
                  .status = GATE_OK,
                  .flags = 0x01};
    }
    ASSERT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_COMM_FAIL);

    resetStandins();
    standin::clock::setPauseHook([this, &c](std::uint32_t, std::size_t index) {
      // Gate 12's late confirmation, then the answer to this write.
      if (c.lateAnswerAt && index == *c.lateAnswerAt) postWriteOutcome(state(), 12, WRITE_DONE);
      if (index == c.ownAnswerAt) postWriteOutcome(state(), c.gate, WRITE_REFUSED);
    });
    EXPECT_EQ(write(io(KIND_SIGNAL, c.gate, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_REJECT)
        << "the RTU's refusal is this write's answer";
    EXPECT_EQ(pauseDurations().size(), c.ownAnswerAt + 1);
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(logTexts(), c.lines);
    EXPECT_EQ(state().writePending.load(), NO_GATE);
  }
}

// A refusal followed at once by a value for the same gate: the value sets the status to 0, yet
// the write reports the refusal it got.
TEST_F(WriteTest, ARefusalStandsWhateverTheNextMessageDoesToTheStatus) {
  gate(12) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0};
  standin::clock::setPauseHook([this](std::uint32_t, std::size_t index) {
    if (index != 0) return;
    auto header = standin::bsi::receivedHeader(MSG_RDB_REPLY, 12, 7);
    std::memcpy(state().rxHeader, header.data(), header.size());
    clearReceiveBuffer(state());
    const std::uint8_t refusal[] = {0x80, 0x01, REPLY_ERR_MI};
    std::memcpy(state().rxData, refusal, sizeof refusal);
    handleReceiveResult(state(), bsi::RX_MESSAGE);
    clearReceiveBuffer(state());
    const std::uint8_t value[] = {0x00, 0x01, 0x00, 0x01};
    std::memcpy(state().rxData, value, sizeof value);
    handleReceiveResult(state(), bsi::RX_MESSAGE);
  });
  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_REJECT);
  EXPECT_EQ(gate(12).status, GATE_OK);
}

// One write in flight per instance: a second host thread's write is refused at once.
TEST_F(WriteTest, AWriteWhileAnotherIsInFlightIsRefusedWithoutSending) {
  gate(12) = {
      .value = 0, .rtuAddress = 7, .msd = 0x2A, .dbVersion = 2, .status = GATE_OK, .flags = 0};
  ASSERT_TRUE(claimWrite(state(), 40));
  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_REJECT);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(pauseDurations().empty());
  EXPECT_EQ(logTexts(), std::vector<std::string>{
                            "DedADO: Write to gate 12 refused, another write is in flight"});
  EXPECT_TRUE(writeAwaited(state(), 40)) << "the other write's claim stands";
}

// The first-time line of a write by name says that the write went out: a write refused because
// another is in flight, or one whose send failed, does not log it.
TEST_F(WriteTest, TheFirstTimeLineComesOnlyWithAWriteThatWasSent) {
  const std::string firstTime = " DedADO: First time Write addr AI.VAL.X";
  gate(4).rtuAddress = 7;
  setCellFloat(25.5F);

  ASSERT_TRUE(claimWrite(state(), 40));
  EXPECT_EQ(write(io(KIND_SIGNAL, 4, "RTU1:AI.VAL.X", GATE_ANALOG)), VPI_REJECT);
  EXPECT_FALSE(standin::host::logged(firstTime)) << "refused, in flight";
  resetWriteHandshake(state());

  resetStandins();
  bsi()->queueSendResults({-3});
  EXPECT_EQ(write(io(KIND_SIGNAL, 4, "RTU1:AI.VAL.X", GATE_ANALOG)), VPI_COMM_FAIL);
  EXPECT_FALSE(standin::host::logged(firstTime)) << "not sent";

  resetStandins();
  answerWriteAt(0, 4, WRITE_DONE);
  EXPECT_EQ(write(io(KIND_SIGNAL, 4, "RTU1:AI.VAL.X", GATE_ANALOG)), VPI_DONE);
  EXPECT_EQ(logTexts(), std::vector<std::string>{firstTime});
}

TEST_F(WriteTest, ASendFailureFailsAtOnceWithoutWaiting) {
  gate(20) = {
      .value = 0, .rtuAddress = 7, .msd = 0x0044, .dbVersion = 5, .status = GATE_OK, .flags = 0x01};
  for (std::int32_t result : {-105, -118, 0}) {
    resetStandins();
    bsi()->queueSendResults({result});
    EXPECT_EQ(write(io(KIND_SIGNAL, 20)), VPI_COMM_FAIL);
    EXPECT_EQ(sent().size(), 1u) << "a write is sent once";
    EXPECT_TRUE(pauseDurations().empty());
    EXPECT_EQ(state().writePending.load(), NO_GATE) << "the handshake is free again";
    EXPECT_EQ(standin::host::logged("DedADO: Reduce gates sample rate"), result == -105);
  }
}

TEST_F(WriteTest, TimeSyncAsksOpenBsiAndReportsItsAnswer) {
  EXPECT_EQ(write(io(KIND_TIMESYNC, 0, "!T")), VPI_DONE);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Send ForceTimeSync command now !"});
  resetStandins();
  bsi()->setForceTimeSyncResult(-3);
  EXPECT_EQ(write(io(KIND_TIMESYNC, 0, "!T")), VPI_REJECT);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: BSIForceTimeSync failed (-3)"});
  EXPECT_EQ(standin::bsi::counts().forceTimeSync, 1u);
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace dedado::test
