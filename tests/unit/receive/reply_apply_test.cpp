// The reply decoder over hand-built bodies: values, learning, error elements, the end of a write.

#include <gtest/gtest.h>

#include "receive/receive_thread.h"
#include "receive/reply_message.h"
#include "receive_fixture.h"
#include "state/message_ids.h"
#include "state/write_handshake.h"
#include "wire/bsi_header.h"

namespace dedado {
namespace {

using test::floatBytes;
using test::operator+;  // NOLINT(misc-unused-using-decls): used by every body below
using Bytes = std::vector<std::uint8_t>;

class ReplyDecoder : public test::ReceiveTest {
 protected:
  void decode(std::uint16_t msgId, const Bytes& body) {
    receive(MSG_RDB_REPLY, msgId, body);
    handleReceiveResult(state(), bsi::RX_MESSAGE);
  }
};

// An empty reply confirms a write: it is no value. A gate that holds a value from the RTU answers
// reads with it again; a gate that never got one keeps its status, so that no read answers done
// with a value the signal never had.
TEST_F(ReplyDecoder, EmptyReplyIsNoValue) {
  struct Case {
    const char* name;
    std::uint8_t flags;
    std::uint8_t statusBefore;
    std::uint8_t statusAfter;
  };
  const Case cases[] = {
      {"a value from the RTU", FLAG_HAS_VALUE, GATE_PENDING, GATE_OK},
      {"a value, after a communication error", FLAG_HAS_VALUE, GATE_COMM_ERROR, GATE_OK},
      {"no value yet", 0x00, GATE_PENDING, GATE_PENDING},
      {"no value yet, after a communication error", 0x00, GATE_COMM_ERROR, GATE_COMM_ERROR},
      {"no value yet, status bits only", 0x90, GATE_PENDING, GATE_PENDING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    bindGates(7, {5});
    gate(5).flags = c.flags;
    gate(5).status = c.statusBefore;
    decode(5, {0x00, 0x00});
    EXPECT_EQ(gate(5).status, c.statusAfter);
    EXPECT_EQ(gate(5).value, 0u);
    EXPECT_TRUE(standin::host::putValues().empty());
  }
}

TEST_F(ReplyDecoder, MiRefusalMarksTheGatePendingAndLooksAtNothingElse) {
  bindGates(7, {5, 6}, 0x40);
  gate(5).status = GATE_OK;
  // A second element after the refusal is not looked at.
  decode(5, Bytes{0x80, 0x02, REPLY_ERR_MI, 0x00, 0x02} + floatBytes(1.0f));
  EXPECT_EQ(gate(5).status, GATE_PENDING);
  EXPECT_TRUE(standin::host::putValues().empty());
  EXPECT_EQ(logTexts(),
            std::vector<std::string>{"DedADO: Can not Write Value (MI) for gate G5(6)"});
}

// The answer to a write: which replies post an outcome into the handshake, and which leave the
// write waiting (a reply with values answers a read, not the write).
TEST_F(ReplyDecoder, PostsAWritesOutcomeOnlyForItsAnswer) {
  struct Case {
    const char* name;
    Bytes body;
    std::uint32_t posted;  // NO_GATE: none, the write still waits
    std::uint8_t status;   // the gate's status, stored before the post
  };
  const Case cases[] = {
      {"empty reply", {0x00, 0x00}, WRITE_DONE, GATE_COMM_ERROR},
      {"MI refusal", {0x80, 0x01, REPLY_ERR_MI}, WRITE_REFUSED, GATE_PENDING},
      {"other refusal", {0x80, 0x01, 0x03}, WRITE_REFUSED, GATE_PENDING},
      {"value", Bytes{0x00, 0x01, 0x02} + floatBytes(10.0f), NO_GATE, GATE_OK},
      {"refusal of a later element", Bytes{0x80, 0x02, 0x00, 0x02} + floatBytes(1.0f) + Bytes{3},
       NO_GATE, GATE_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::resetStandins();
    resetTables(state());
    bindGates(7, {5, 6}, 0x40);
    gate(5).status = GATE_COMM_ERROR;
    resetWriteHandshake(state());
    ASSERT_TRUE(claimWrite(state(), 5));
    decode(5, c.body);
    EXPECT_EQ(gate(5).status, c.status);
    if (c.posted == NO_GATE) {
      EXPECT_TRUE(writeAwaited(state(), 5));
    } else {
      EXPECT_EQ(state().writePending.load(), c.posted);
    }

    // The same reply for another gate, or with no write in flight, posts nothing.
    resetWriteHandshake(state());
    ASSERT_TRUE(claimWrite(state(), 6));
    decode(5, c.body);
    EXPECT_TRUE(writeAwaited(state(), 6));
    resetWriteHandshake(state());
    decode(5, c.body);
    EXPECT_EQ(state().writePending.load(), NO_GATE);
  }
}

// An answer for a gate whose write gave up before it came is owed: when it comes it is taken for
// nothing, even while a new write of the same gate holds the handshake, and said in a line. It is
// owed once: the next answer is the new write's.
TEST_F(ReplyDecoder, TheAnswerOwedToAWriteThatGaveUpIsTakenForNothing) {
  bindGates(7, {5, 6}, 0x40);
  resetWriteHandshake(state());
  ASSERT_TRUE(claimWrite(state(), 5));
  ASSERT_EQ(abandonWrite(state(), 5), NO_GATE);
  ASSERT_TRUE(answerOwed(state(), 5));

  ASSERT_TRUE(claimWrite(state(), 6));
  decode(5, {0x00, 0x00});
  EXPECT_TRUE(writeAwaited(state(), 6)) << "an owed answer of gate 5 is no answer for gate 6";
  EXPECT_FALSE(answerOwed(state(), 5));
  EXPECT_EQ(logTexts(), std::vector<std::string>{
                            "DedADO: Late answer for gate 5, its write had given up: taken for "
                            "nothing"});
  resetWriteHandshake(state());

  const struct {
    const char* name;
    Bytes body;
    std::uint32_t posted;
  } answers[] = {
      {"empty reply", {0x00, 0x00}, WRITE_DONE},
      {"refusal", {0x80, 0x01, 0x03}, WRITE_REFUSED},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    test::resetStandins();
    ASSERT_TRUE(claimWrite(state(), 5));
    ASSERT_EQ(abandonWrite(state(), 5), NO_GATE);
    ASSERT_TRUE(claimWrite(state(), 5));  // the next write of the same gate
    decode(5, a.body);
    EXPECT_TRUE(writeAwaited(state(), 5)) << "the late answer is not the new write's";
    decode(5, a.body);
    EXPECT_EQ(state().writePending.load(), a.posted) << "its own answer is";
    resetWriteHandshake(state());
  }
}

TEST_F(ReplyDecoder, ErrorElementTakesOneByteAndTheNextGateGetsItsValue) {
  bindGates(7, {5, 8}, 0x40);
  bindGates(3, {6});  // another RTU's gate between them is skipped
  decode(5, Bytes{0x80, 0x02, 0x03, 0x00, 0x02} + floatBytes(2.5f));
  EXPECT_EQ(gate(5).status, GATE_PENDING);
  EXPECT_EQ(gate(8).status, GATE_OK);
  EXPECT_EQ(gate(8).value, bitsOf(2.5f));
  EXPECT_EQ(gate(6).status, GATE_PENDING);
  EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{8});
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Can not find tag for gate G5 (3)"});
}

// Which elements carry MSD and version: those of a reply to a read by name (the msgId's top bit),
// whatever the gates hold when it comes and whether a poll runs. A reply that comes late, after
// its gates learnt or lost an MSD or after its poll ended, is read as it was asked for.
struct LearnCase {
  const char* name;
  std::uint16_t msdBefore;
  std::uint8_t polling;
  bool byName;  // the msgId of a read by name
  bool learns;
};

// Test names show the case's name, not its bytes.
void PrintTo(const LearnCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplyLearning : public ReplyDecoder, public ::testing::WithParamInterface<LearnCase> {};

TEST_P(ReplyLearning, ReadsMsdAndVersionExactlyWhenTheGateLearns) {
  const auto& c = GetParam();
  bindGates(7, {5, 6}, c.msdBefore);
  gate(5).dbVersion = 0x0101;
  gate(6).dbVersion = 0x0101;
  state().msdPolling = c.polling;
  // An analog and a logical element, each followed by MSD and version only when the gate learns.
  Bytes body{0x00, 0x02, 0x02};
  body = body + floatBytes(-4.25f);
  if (c.learns) body = body + Bytes{0x34, 0x12, 0x24, 0x77};
  body = body + Bytes{0x00, 0x01};
  if (c.learns) body = body + Bytes{0x35, 0x12, 0x24, 0x77};
  body = body + Bytes{0xDD, 0xDD, 0xDD, 0xDD};  // what follows the reply must stay unread

  decode(c.byName ? byNameMsgId(5) : std::uint16_t{5}, body);

  EXPECT_EQ(gate(5).value, bitsOf(-4.25f));
  EXPECT_EQ(logicalOf(gate(6).value), 1);
  EXPECT_EQ(gate(5).msd, c.learns ? 0x1234 : c.msdBefore);
  EXPECT_EQ(gate(6).msd, c.learns ? 0x1235 : c.msdBefore);
  EXPECT_EQ(gate(5).dbVersion, c.learns ? 0x7724 : 0x0101);
  EXPECT_EQ(gate(6).dbVersion, c.learns ? 0x7724 : 0x0101);
  EXPECT_EQ(putGateIds(), (std::vector<std::int32_t>{5, 6}));
  const std::vector<std::string> polled{"DedADO: Got MSD# 1234 for Tag G5",
                                        "DedADO: Got MSD# 1235 for Tag G6"};
  EXPECT_EQ(logTexts(), c.polling == 1 && c.learns ? polled : std::vector<std::string>{});
  for (const auto& line : standin::host::log()) EXPECT_EQ(line.level, 8) << line.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplyLearning,
                         ::testing::Values(LearnCase{"FirstReadByName", 0, 0, true, true},
                                           LearnCase{"ReadByMsd", 0x40, 0, false, false},
                                           LearnCase{"PollPacket", 0x40, 1, true, true},
                                           LearnCase{"PollPacketUnknownMsd", 0, 1, true, true},
                                           LearnCase{"ByNameLateAfterItsPollOrALearning", 0x40, 0,
                                                     true, true},
                                           LearnCase{"ByMsdAfterTheGateLostIt", 0, 0, false, false},
                                           LearnCase{"ByMsdDuringAPoll", 0x40, 1, false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ReplyDecoder, StoresFlagsWithBit0AndLogicalsInTheUpperHalf) {
  bindGates(7, {5, 6}, 0x40);
  gate(6).value = 0x44332211;  // the cell's bytes 11 22 33 44
  decode(5, Bytes{0x00, 0x02, 0x12} + floatBytes(7.0f) + Bytes{0x50, 0x01});
  EXPECT_EQ(gate(5).flags, 0x13);
  EXPECT_EQ(gate(6).flags, 0x51);
  EXPECT_EQ(gate(6).value, 0x00012211u);  // bytes 11 22 01 00
  EXPECT_EQ(gate(5).status, GATE_OK);
  EXPECT_EQ(gate(6).status, GATE_OK);
}

TEST_F(ReplyDecoder, HandsTheCookedValueToTheHostWithoutTimeStamp) {
  bindGates(7, {5}, 0x40);
  standin::host::defineGate({5, "G5", "", 3, 2.0, 1.0});
  decode(5, Bytes{0x00, 0x01, 0x02} + floatBytes(10.0f));
  const auto puts = standin::host::putValues();
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].gateId, 5);
  EXPECT_EQ(puts[0].two, 2);
  EXPECT_DOUBLE_EQ(puts[0].value, 21.0);
  EXPECT_EQ(puts[0].time, 0);
  EXPECT_EQ(puts[0].milliseconds, 0);
}

TEST_F(ReplyDecoder, RejectedDataTypeDropsTheRestOfTheReply) {
  for (const auto& [type, line] :
       {std::pair{std::uint8_t{0x03}, "VirURO: Got String Type - Not Supported"},
        std::pair{std::uint8_t{0x01}, "VirURO: Got Illegal Data type"}}) {
    SCOPED_TRACE(line);
    test::resetStandins();
    resetTables(state());
    bindGates(7, {5, 6, 7}, 0x40);
    // Statuses no decode would give them, so that a change shows.
    gate(6).status = GATE_COMM_ERROR;
    gate(7).status = GATE_COMM_ERROR;
    decode(5, Bytes{0x00, 0x03, 0x02} + floatBytes(1.5f) + Bytes{type, 0x01, 0x00, 0x01});
    EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{5});
    EXPECT_EQ(gate(5).status, GATE_OK);
    EXPECT_EQ(gate(6).status, GATE_COMM_ERROR);
    EXPECT_EQ(gate(6).flags, 0);
    EXPECT_EQ(gate(7).status, GATE_COMM_ERROR);
    EXPECT_EQ(logTexts(), std::vector<std::string>{line});
  }
}

TEST_F(ReplyDecoder, ElementsBeyondTheRtusLastGateAreDroppedSilently) {
  bindGates(7, {5, 9}, 0x40);
  decode(5, Bytes{0x00, 0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01});
  EXPECT_EQ(putGateIds(), (std::vector<std::int32_t>{5, 9}));
  EXPECT_TRUE(logTexts().empty());
}

// A reply to a gate no address bound: its first element lands on the gate the msgId names, but
// the walk never goes on to the other unbound gates (they are no RTU's run of gates).
TEST_F(ReplyDecoder, AReplyToAnUnboundGateNeverWalksTheUnboundGates) {
  Bytes body{0x00, 40};
  for (int i = 0; i < 40; ++i) body = body + Bytes{0x00, 0x01, 0x34, 0x12, 0x01, 0x00};
  decode(100, body);
  EXPECT_EQ(putGateIds(), std::vector<std::int32_t>{100});
  for (std::size_t id = 101; id < 140; ++id) ASSERT_EQ(gate(id).status, GATE_PENDING) << id;
}

// An empty reply is a write's confirmation only for the msgId of a write (the gate's own id): the
// RBE requests' answer and a read by name's (the top bit set) answer no write.
TEST_F(ReplyDecoder, AnEmptyReplyToTheRbeOrToAReadByNameAnswersNoWrite) {
  struct Case {
    std::uint16_t msgId;
    const char* line;
  };
  for (const auto& c :
       {Case{0xFFFF, "DedADO: Got response to INIT_REQ from RBE"},
        Case{32768, "DedADO: Reply for gate Id 0 to a read by name holds no element"},
        Case{0xFFFE, "DedADO: Reply for gate Id 32766 to a read by name holds no element"}}) {
    test::resetStandins();
    state().writePending.store(c.msgId);
    decode(c.msgId, {0x00, 0x00});
    EXPECT_EQ(logTexts(), std::vector<std::string>{c.line});
    EXPECT_EQ(state().writePending.load(), c.msgId) << "nothing posted";
  }
}

TEST_F(ReplyDecoder, ElementCutByTheEndOfTheBufferIsNotUsed) {
  // 255 elements of one logical gate each claim more than the 256 bytes hold: the decode stops
  // at the element that the end cuts and the gates before it keep their values.
  std::vector<std::uint16_t> ids;
  for (std::uint16_t id = 0; id < 255; ++id) ids.push_back(id);
  for (auto id : ids) bindGates(7, {id}, 0x40);
  Bytes body{0x00, 0xFF};
  while (body.size() < RX_DATA_SIZE) body = body + Bytes{0x02, 0x00, 0x00, 0x80, 0x3F};  // 1.0f
  decode(0, body);
  // (256 - 2) / 5 = 50 whole analog elements; the 51st has 4 of its 5 bytes.
  EXPECT_EQ(standin::host::putValues().size(), 50u);
  EXPECT_EQ(gate(50).status, GATE_PENDING);
  EXPECT_EQ(logTexts(),
            std::vector<std::string>{"DedADO: Reply for gate Id 0 ends inside the element "
                                     "of gate Id 50, 205 of 255 elements dropped"});
}

}  // namespace
}  // namespace dedado
