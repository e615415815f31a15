// Every sender's header and policy against scripted OpenBSI send results: the calls made, the
// pauses on the test clock, the lines logged and the result handed back.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "requests/envelope.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado {
namespace {

using Header = std::array<std::uint8_t, 20>;

// SEND_FAILED is completed with the send's result and a closing parenthesis. The two buffer lines
// follow it only where a no-buffer result ends a read or a write.
const std::string SEND_FAILED = "DedADO: BSISendData failed (";
const std::string NO_BUFFER_1 = "DedADO: Unable to reserv buffer for ret msg";
const std::string NO_BUFFER_2 = "DedADO: Reduce gates sample rate";

class Envelope : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // This version byte shows up at offset 10 of every header below.
    block_->netFileVersion = 0x5C;
  }
  // Every call sends the same three data bytes, so the cases differ only in sender, RTU and msgId.
  SendOutcome send(Sender sender, std::uint16_t rtuAddress, std::uint16_t msgId) {
    return sendRequest(block_.state(), sender, rtuAddress, msgId, data_);
  }
  test::InstanceBlock block_;
  const std::array<std::uint8_t, 3> data_ = {0x08, 0x01, 0x2C};
};

// The header of each kind of message, for RTU 7 and gate 1234: the reads and writes carry the
// gate id and ask for a reply; the RBE messages carry 0xFFFF, and only the acknowledgement
// expects no reply. msgType and the reserved bytes leave as zero.
TEST_F(Envelope, HeaderOfEachMessageKind) {
  // RTU 7 sits low byte first at offsets 3 and 4, and gate 1234 = 0x04D2 sits as D2 04 at offsets
  // 6 and 7.
  const Header rdb = {0x14, 0x00, 0x01, 0x07, 0x00, 0xA0, 0xD2, 0x04, 0x00, 0x00,
                      0x5C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Header rbeAck = {0x14, 0x00, 0x01, 0x07, 0x00, 0xA2, 0xFF, 0xFF, 0x00, 0x00,
                         0x5C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // This header differs from the acknowledgement only at offset 11, the byte that asks for a
  // reply.
  const Header rbeInit = {0x14, 0x00, 0x01, 0x07, 0x00, 0xA2, 0xFF, 0xFF, 0x00, 0x00,
                          0x5C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  struct Case {
    Sender sender;
    std::uint16_t msgId;
    Header expected;
  };
  const Case cases[] = {
      {Sender::SingleRead, 1234, rdb},    {Sender::BlockRead, 1234, rdb},
      {Sender::PollPacket, 1234, rdb},    {Sender::Write, 1234, rdb},
      {Sender::BitWrite, 1234, rdb},      {Sender::RbeAck, 0xFFFF, rbeAck},
      {Sender::RbeInit, 0xFFFF, rbeInit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sender));
    standin::bsi::clearSent();
    EXPECT_EQ(send(c.sender, 7, c.msgId).result, VPI_DONE);
    const auto sent = standin::bsi::sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header, c.expected);
    EXPECT_EQ(sent[0].length, 3);
    EXPECT_EQ(sent[0].data, std::vector<std::uint8_t>(data_.begin(), data_.end()));
  }
}

TEST_F(Envelope, EachSendersPolicyAgainstScriptedResults) {
  const std::vector<std::int32_t> thirtyNoBuffers(30, -105);
  // Builds the expected run of equal pauses for the thirty-try cases.
  auto pauses = [](std::size_t count, std::uint32_t ms) {
    return std::vector<std::uint32_t>(count, ms);
  };
  struct Case {
    const char* what;
    Sender sender;
    std::vector<std::int32_t> results;  // queued send results; the stand-in answers 1 after them
    std::size_t calls;
    std::vector<std::uint32_t> pauses;
    std::vector<std::string> log;
    std::int32_t result;
    // The last value the send returned, which is 1 when the send was taken.
    std::int32_t bsiResult;
  };
  // A read or write that runs out of buffer logs all three lines; a block or a poll packet logs
  // only the first.
  const std::vector<std::string> noBufferLines = {SEND_FAILED + "-105)", NO_BUFFER_1, NO_BUFFER_2};
  // A single read retries no-buffer up to 30 times, 128 ms apart, and pauses 8 ms when taken.
  // Writes and bit writes try once. A block retries 1000 ms apart and pauses 64 ms when taken, and
  // a poll packet pauses 256 ms. The RBE messages try once and log nothing. A pause follows even
  // the last no-buffer try, hence 30 pauses for 30 tries.
  const Case cases[] = {
      {"read, taken", Sender::SingleRead, {}, 1, {8}, {}, VPI_DONE, 1},
      {"read, taken at the third try",
       Sender::SingleRead,
       {-105, -105},
       3,
       {128, 128, 8},
       {},
       VPI_DONE,
       1},
      {"read, no buffer thirty times", Sender::SingleRead, thirtyNoBuffers, 30, pauses(30, 128),
       noBufferLines, VPI_REJECT, -105},
      {"read, other failure",
       Sender::SingleRead,
       {-7},
       1,
       {},
       {SEND_FAILED + "-7)"},
       VPI_COMM_FAIL,
       -7},
      {"read, -118",
       Sender::SingleRead,
       {-118},
       1,
       {},
       {SEND_FAILED + "-118)"},
       VPI_COMM_FAIL,
       -118},
      {"read, no buffer then failure",
       Sender::SingleRead,
       {-105, -9},
       2,
       {128},
       {SEND_FAILED + "-9)"},
       VPI_COMM_FAIL,
       -9},
      {"write, taken", Sender::Write, {}, 1, {}, {}, VPI_DONE, 1},
      {"write, no buffer: not retried",
       Sender::Write,
       {-105},
       1,
       {},
       noBufferLines,
       VPI_COMM_FAIL,
       -105},
      {"write, -118", Sender::Write, {-118}, 1, {}, {SEND_FAILED + "-118)"}, VPI_COMM_FAIL, -118},
      {"bit write, no buffer", Sender::BitWrite, {-105}, 1, {}, noBufferLines, VPI_COMM_FAIL, -105},
      {"bit write, other failure",
       Sender::BitWrite,
       {0},
       1,
       {},
       {SEND_FAILED + "0)"},
       VPI_COMM_FAIL,
       0},
      {"block, taken after one no buffer",
       Sender::BlockRead,
       {-105},
       2,
       {1000, 64},
       {},
       VPI_DONE,
       1},
      {"block, no buffer thirty times",
       Sender::BlockRead,
       thirtyNoBuffers,
       30,
       pauses(30, 1000),
       {SEND_FAILED + "-105)"},
       VPI_REJECT,
       -105},
      {"block, -118",
       Sender::BlockRead,
       {-118},
       1,
       {},
       {SEND_FAILED + "-118)"},
       VPI_COMM_FAIL,
       -118},
      {"block, other failure",
       Sender::BlockRead,
       {-2},
       1,
       {},
       {SEND_FAILED + "-2)"},
       VPI_REJECT,
       -2},
      {"poll packet, taken", Sender::PollPacket, {}, 1, {256}, {}, VPI_DONE, 1},
      {"poll packet, no buffer thirty times",
       Sender::PollPacket,
       thirtyNoBuffers,
       30,
       pauses(30, 1000),
       {SEND_FAILED + "-105)"},
       VPI_COMM_FAIL,
       -105},
      {"poll packet, -118",
       Sender::PollPacket,
       {-118},
       1,
       {},
       {SEND_FAILED + "-118)"},
       VPI_COMM_FAIL,
       -118},
      {"RBE ack, taken", Sender::RbeAck, {}, 1, {}, {}, VPI_DONE, 1},
      {"RBE ack, no buffer: once, unlogged",
       Sender::RbeAck,
       {-105},
       1,
       {},
       {},
       VPI_COMM_FAIL,
       -105},
      {"RBE init, failure: once, unlogged", Sender::RbeInit, {-4}, 1, {}, {}, VPI_COMM_FAIL, -4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::resetStandins();
    bsi()->queueSendResults(c.results);

    const SendOutcome outcome = send(c.sender, 7, 1234);
    // Exhausted retries refuse a read or a block but give a poll packet a communication failure.
    // Any other failure, -118 included, is a communication failure, except that a block refuses on
    // failures other than -118.
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.bsiResult, c.bsiResult);
    const auto sent = standin::bsi::sent();
    EXPECT_EQ(sent.size(), c.calls);
    // Each retry resends the very same header.
    for (const auto& message : sent) EXPECT_EQ(message.header, sent[0].header) << "every try";
    EXPECT_EQ(pauseDurations(), c.pauses);
    EXPECT_EQ(logTexts(), c.log);
    // Each of these send lines is logged at level 32.
    for (const auto& line : standin::host::log()) EXPECT_EQ(line.level, 32) << line.text;
  }
}

// A sender that no caller names sends nothing and is refused.
TEST_F(Envelope, UnknownSenderSendsNothing) {
  // 0x7F matches no Sender enumerator; the call is refused with no send, no pause and no log line.
  const SendOutcome outcome = send(static_cast<Sender>(0x7F), 7, 1);  // no enumerator
  EXPECT_EQ(outcome.result, VPI_REJECT);
  EXPECT_TRUE(standin::bsi::sent().empty());
  EXPECT_TRUE(logTexts().empty());
  EXPECT_TRUE(pauseDurations().empty());
}

}  // namespace
}  // namespace dedado
