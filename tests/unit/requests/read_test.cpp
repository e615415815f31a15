/*
 * Tests the read command, sent as the host sends it through the fixture's host model into the
 * driver's command table. A signal gate is read first by the name after the address's colon and
 * then by MSD once its MSD and database version are known. A failed send is kept in the gate's
 * status and returned on the next read. Bit kinds answer from the gate's flags alone. Kinds
 * without a value, keys outside the gate table and names that cannot be sent are refused before
 * anything goes out.
 */
#include "gate_io_fixture.h"

namespace dedado::test {
namespace {

class ReadTest : public GateIoTest {};

TEST_F(ReadTest, FirstReadGoesByNameThenByMsdOnceTheReplyTaughtIt) {
  gate(17).rtuAddress = 7;

  // The gate has no value yet, so the read returns VPI_REJECT; the name is sent as typed, lower
  // case included, with everything before the colon dropped.
  EXPECT_EQ(read(io(KIND_SIGNAL, 17, "rtu1:ai.Value.x")), VPI_REJECT) << "no value yet";
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].data, concat({{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x01}, nameBytes("ai.Value.x")}))
      << "the name as the host typed it";
  // msgId 0x8011: gate 17 with the top bit of a read by name, whose reply carries MSD and version.
  const standin::bsi::Header header = {0x14, 0x00, 0x01, 0x07, 0x00, 0xA0, 0x11, 0x80, 0x00, 0x00,
                                       0x33, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(sent()[0].header, header);
  EXPECT_EQ(logTexts(), std::vector<std::string>{" DedADO: First time read addr ai.Value.x"});
  EXPECT_EQ(standin::host::log()[0].level, 8);
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{8});

  // What the reply decoder stores for the gate.
  gate(17).msd = 0x0106;
  gate(17).dbVersion = 0x7724;
  gate(17).value = 0x41CC0000;  // 25.5f
  gate(17).status = GATE_OK;
  gate(17).flags = 0x03;

  // With an MSD known, the read answers VPI_DONE from the gate's value and still sends a read by
  // MSD; its data holds dbVersion 0x7724 as 24 77 and MSD 0x0106 as 06 01, low byte first.
  EXPECT_EQ(read(io(KIND_SIGNAL, 17)), VPI_DONE);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1].data, (Bytes{0x00, 0x01, 0xC0, 0x24, 0x77, 0xFF, 0x01, 0x06, 0x01}));
  EXPECT_EQ(sent()[1].header[6], 0x11);
  EXPECT_EQ(sent()[1].header[7], 0x00) << "a read by MSD: the gate's id alone";
  // The gate's value 0x41CC0000 lands in the cell low byte first: 00 00 CC 41.
  EXPECT_EQ(cell_, (std::array<std::uint8_t, 4>{0x00, 0x00, 0xCC, 0x41}));
  EXPECT_EQ(standin::host::log().size(), 1u) << "no first-time line by MSD";
}

// Three send results: thirty -105 answers make the read retry until it gives up with VPI_REJECT,
// while -118 or 0 fail at once with VPI_COMM_FAIL after a single send.
TEST_F(ReadTest, AFailedSendIsRecordedInTheGateUntilAReplyArrives) {
  struct Case {
    std::vector<std::int32_t> results;
    std::int32_t expected;
    std::size_t calls;
    std::vector<std::string> lines;
  };
  const std::vector<std::int32_t> noBuffer(30, -105);
  const Case cases[] = {
      {noBuffer,
       VPI_REJECT,
       30,
       {"DedADO: BSISendData failed (-105)", "DedADO: Unable to reserv buffer for ret msg",
        "DedADO: Reduce gates sample rate"}},
      {{-118}, VPI_COMM_FAIL, 1, {"DedADO: BSISendData failed (-118)"}},
      {{0}, VPI_COMM_FAIL, 1, {"DedADO: BSISendData failed (0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Clears the sent list and the log so each case counts only its own sends and lines.
    resetStandins();
    gate(5) = {.value = 0x11223344,
               .rtuAddress = 7,
               .msd = 0x0102,
               .dbVersion = 3,
               .status = GATE_OK,
               .flags = 0x03};
    bsi()->queueSendResults(c.results);

    EXPECT_EQ(read(io(KIND_SIGNAL, 5)), c.expected);
    EXPECT_EQ(sent().size(), c.calls);
    // The gate keeps the returned code as its status until a reply replaces it.
    EXPECT_EQ(gate(5).status, c.expected);
    EXPECT_EQ(logTexts(), c.lines);

    // The next read sends again and answers with the recorded failure.
    EXPECT_EQ(read(io(KIND_SIGNAL, 5)), c.expected);
    EXPECT_EQ(sent().size(), c.calls + 1);
  }
  // Timing is checked apart from the cases: each of the thirty -105 results is followed by a pause
  // of 128.
  resetStandins();
  gate(5).status = GATE_OK;
  bsi()->queueSendResults(std::vector<std::int32_t>(30, -105));
  read(io(KIND_SIGNAL, 5));
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>(30, 128)) << "a pause after every -105";
}

// Flags 0x51 read 1 for M and A and 0 for C and Q, while 0xA1 reads 1 for C and Q. Flags without
// the low bit, a pending gate and a gate in communication error are refused, and none of these
// reads sends anything.
TEST_F(ReadTest, BitGatesAnswerFromTheFlagsAndSendNothing) {
  struct Case {
    std::uint8_t status;
    std::uint8_t flags;
    std::int32_t kind;
    std::int32_t expected;
    std::uint16_t state;
  };
  const Case cases[] = {
      {GATE_OK, 0x51, KIND_BIT_M, VPI_DONE, 1},
      {GATE_OK, 0x51, KIND_BIT_A, VPI_DONE, 1},
      {GATE_OK, 0x51, KIND_BIT_C, VPI_DONE, 0},
      {GATE_OK, 0x51, KIND_BIT_Q, VPI_DONE, 0},
      {GATE_OK, 0xA1, KIND_BIT_C, VPI_DONE, 1},
      {GATE_OK, 0xA1, KIND_BIT_Q, VPI_DONE, 1},
      {GATE_OK, 0x50, KIND_BIT_M, VPI_REJECT, 0xEEEE},
      {GATE_OK, 0x50, KIND_BIT_Q, VPI_REJECT, 0xEEEE},
      {GATE_PENDING, 0x51, KIND_BIT_M, VPI_REJECT, 0xEEEE},
      {GATE_COMM_ERROR, 0x51, KIND_BIT_A, VPI_COMM_FAIL, 0xEEEE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " flags " << int{c.flags});
    gate(9) = {.value = 0x12345678,
               .rtuAddress = 7,
               .msd = 0x10,
               .dbVersion = 1,
               .status = c.status,
               .flags = c.flags};
    // Prefilling bytes 2 and 3 with 0xEE means any refused case must leave 0xEEEE, proving nothing
    // was written.
    cell_ = {0xAA, 0xBB, 0xEE, 0xEE};
    EXPECT_EQ(read(io(KIND_BIT_M + (c.kind - KIND_BIT_M), 9)), c.expected);
    // Rebuilds the 16-bit state from bytes 2 and 3, low byte first.
    EXPECT_EQ(cell_[2] | cell_[3] << 8, c.state);
    EXPECT_EQ(cell_[0], 0xAA) << "only the u16 at byte 2 is written";
  }
  EXPECT_TRUE(sent().empty());
}

// A time-sync kind and the unknown kind 99 are refused without a send or a log line.
TEST_F(ReadTest, KindsWithoutAValueAndKeysOutsideTheTableAreRefused) {
  EXPECT_EQ(read(io(KIND_TIMESYNC, 123456)), VPI_REJECT);
  EXPECT_EQ(read(io(99, 0)), VPI_REJECT);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(standin::host::log().empty());

  // Each key here is refused by the read, the bit read and the write alike; 32768 is the only one
  // whose log line is checked.
  for (std::int32_t key : {32768, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(read(io(KIND_SIGNAL, key)), VPI_REJECT);
    EXPECT_EQ(read(io(KIND_BIT_Q, key)), VPI_REJECT);
    EXPECT_EQ(write(io(KIND_SIGNAL, key)), VPI_REJECT);
  }
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(standin::host::logged("DedADO: Gate key 32768 is outside the gate table"));
}

TEST_F(ReadTest, ASignalNameThatCannotBeSentIsRefusedNotCut) {
  gate(3).rtuAddress = 7;
  // "R:" followed by 40 characters gives a name too long to send. It is refused rather than
  // shortened, just like an address with no colon and a null address, and each of the three logs
  // the same line.
  const std::string longName = "R:" + std::string(40, 'N');
  EXPECT_EQ(read(io(KIND_SIGNAL, 3, longName.c_str())), VPI_REJECT);
  EXPECT_EQ(read(io(KIND_SIGNAL, 3, "NO-COLON")), VPI_REJECT);
  EXPECT_EQ(read(io(KIND_SIGNAL, 3, nullptr)), VPI_REJECT);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(standin::host::countLogged("DedADO: No signal name fits a read request for gate 3"),
            3u);
}

}  // namespace
}  // namespace dedado::test
