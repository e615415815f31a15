/*
 * Tests of the driver's write path: each test fills a gate slot and the host's cell, queues the
 * RTU's answer for a given pause, calls write and checks the bytes sent, the pauses waited, the
 * gate's flags, the log and the returned status. The answer queued with answerWriteAt(n, ...)
 * arrives during pause n counted from 0, so the wait ends after n + 1 pauses.
 */
#include "gate_io_fixture.h"

namespace dedado::test {
namespace {

class WriteTest : public GateIoTest {};

TEST_F(WriteTest, LogicalWriteByMsdIsEightBytesAndEndsWithTheEmptyReply) {
  // The fourth field comes back as the second byte sent (2 here, 5 in the bit cases) and the MSD
  // 0x2A as the little-endian word 0x2A 0x00; state 1 ends the message with 0x09, state 0 with
  // 0x0A.
  gate(12) = {0, 7, 0x2A, 2, GATE_PENDING, 0};
  setCellState(1);
  answerWriteAt(0, 12, GATE_OK);

  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].data, (Bytes{0x80, 0x02, 0x00, 0xFF, 0x01, 0x2A, 0x00, 0x09}));
  EXPECT_EQ(sent()[0].msgId(), 12);
  // The answer queued for pause 0 ends the wait after a single pause of 1, and the pending-write
  // marker is cleared again.
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{1});
  EXPECT_EQ(state().writePending.load(), 0);

  setCellState(0);
  answerWriteAt(1, 12, GATE_OK);
  EXPECT_EQ(write(io(KIND_SIGNAL, 12, "RTU1:DI.PUMP.RUN", GATE_LOGICAL)), VPI_DONE);
  EXPECT_EQ(sent()[1].data.back(), 0x0A);
}

TEST_F(WriteTest, AnalogWriteByNameSendsTheFloatBytesAndLogsTheFirstTime) {
  gate(4).rtuAddress = 7;
  setCellFloat(25.5F);
  answerWriteAt(0, 4, GATE_OK);

  EXPECT_EQ(write(io(KIND_SIGNAL, 4, "RTU1:AI.VAL.X", GATE_ANALOG)), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  // A write by name sends the signal after "RTU1:" and the float 25.5 (0x41CC0000) little-endian:
  // 3 header bytes, 9 name bytes and 5 more make the 17 checked below.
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
  // Each bit kind owns one flags bit: M 0x10, A 0x40, C 0x20, Q 0x80; "on" sets it (0x01 to 0x11)
  // and "off" clears it (0xF1 to 0xE1). A state of 7 counts as on, like 1.
  const Case cases[] = {
      {KIND_BIT_M, 1, 0x05, 0x01, 0x11}, {KIND_BIT_M, 0, 0x06, 0xF1, 0xE1},
      {KIND_BIT_A, 1, 0x01, 0x01, 0x41}, {KIND_BIT_A, 0, 0x02, 0xF1, 0xB1},
      {KIND_BIT_C, 1, 0x03, 0x01, 0x21}, {KIND_BIT_C, 0, 0x04, 0xF1, 0xD1},
      {KIND_BIT_Q, 7, 0x07, 0x01, 0x81}, {KIND_BIT_Q, 0, 0x08, 0xF1, 0x71},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " on " << c.on);
    resetStandins();
    gate(20) = {0, 7, 0x0044, 5, GATE_OK, c.flagsBefore};
    setCellState(c.on);
    answerWriteAt(2, 20, GATE_OK);

    EXPECT_EQ(write(io(c.kind, 20, "!QRTU1:DI.VALVE.OPEN", GATE_LOGICAL)), VPI_DONE);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].data, (Bytes{0x80, 0x05, 0x00, 0xFF, 0x01, 0x44, 0x00, c.code}));
    EXPECT_EQ(gate(20).flags, c.flagsAfter);
    // The answer comes during pause 2, so three pauses are waited.
    EXPECT_EQ(pauseDurations().size(), 3u);
  }
}

TEST_F(WriteTest, BitWriteByNameUsesTheSignalAfterTheFirstColonAndLogsNothing) {
  // With an MSD of 0 the write goes by name, and the leading "!c" and the RTU part are dropped.
  gate(20) = {0, 7, 0, 0, GATE_OK, 0x01};
  setCellState(1);
  answerWriteAt(0, 20, GATE_OK);
  EXPECT_EQ(write(io(KIND_BIT_C, 20, "!cRTU1:DI.VALVE.OPEN", GATE_LOGICAL)), VPI_DONE);
  EXPECT_EQ(sent()[0].data, concat({{0x84, 0xFF, 0x01}, nameBytes("DI.VALVE.OPEN"), {0x03}}));
  EXPECT_TRUE(standin::host::log().empty());
}

TEST_F(WriteTest, ARefusedWriteReturnsTheStatusAndLeavesTheFlags) {
  gate(20) = {0, 7, 0x0044, 5, GATE_OK, 0x01};
  setCellState(1);
  // An answer with a status other than GATE_OK is passed back as a reject, and no flag changes.
  answerWriteAt(3, 20, GATE_PENDING);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_REJECT);
  EXPECT_EQ(gate(20).flags, 0x01);
}

// A write whose reply never comes is a failure: the host must not take it for done.
TEST_F(WriteTest, AWriteWithoutReplyFailsAfter5002PausesAndClearsTheFlag) {
  gate(20) = {0, 7, 0x0044, 5, GATE_OK, 0x01};
  setCellState(1);
  // With no answer queued, the wait runs through all 5002 pauses of 1 before it fails.
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_COMM_FAIL);
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>(5002, 1));
  EXPECT_EQ(state().writePending.load(), 0);
  EXPECT_EQ(gate(20).flags, 0x01) << "no bit update without confirmation";
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Write to gate 20 got no reply in time"});

  // The flag is tested after each pause but the last: an answer during the 5001st pause counts,
  // one during the 5002nd comes too late.
  resetStandins();
  answerWriteAt(5000, 20, GATE_OK);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_DONE);
  EXPECT_EQ(pauseDurations().size(), 5001u);
  resetStandins();
  answerWriteAt(5001, 20, GATE_OK);
  EXPECT_EQ(write(io(KIND_BIT_M, 20, "!MRTU1:A.B.C", GATE_LOGICAL)), VPI_COMM_FAIL);
  EXPECT_EQ(pauseDurations().size(), 5002u);
}

TEST_F(WriteTest, ASendFailureFailsAtOnceWithoutWaiting) {
  gate(20) = {0, 7, 0x0044, 5, GATE_OK, 0x01};
  // Both negative results and 0 count as failed sends; only -105 also asks for a lower sample
  // rate.
  for (std::int32_t result : {-105, -118, 0}) {
    resetStandins();
    bsi()->queueSendResults({result});
    EXPECT_EQ(write(io(KIND_SIGNAL, 20)), VPI_COMM_FAIL);
    EXPECT_EQ(sent().size(), 1u) << "a write is sent once";
    EXPECT_TRUE(pauseDurations().empty());
    EXPECT_EQ(state().writePending.load(), 0);
    EXPECT_EQ(standin::host::logged("DedADO: Reduce gates sample rate"), result == -105);
  }
}

TEST_F(WriteTest, TimeSyncAsksOpenBsiAndReportsItsAnswer) {
  // A time sync is handled by a call to the BSI layer, not by a message, so nothing is sent and
  // the answer alone decides done or reject.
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
