/*
 * Tests the block read of MSDs through the gate-I/O fixture: a key names a first gate and a count,
 * and one message lists the MSDs of that RTU's gates from the first gate on, in id order, sent
 * under the first gate's id. The fixture binds three gates of RTU 7 whose MSDs share one database
 * version, with a gate of another RTU among them. Each test checks the messages sent, the log
 * lines, the pauses and the result handed back.
 */
#include "gate_io_fixture.h"

namespace dedado::test {
namespace {

class BlockReadTest : public GateIoTest {
 protected:
  void SetUp() override {
    GateIoTest::SetUp();
    gate(100) = {.value = 0,
                 .rtuAddress = 7,
                 .msd = 0x0011,
                 .dbVersion = 0x0203,
                 .status = GATE_OK,
                 .flags = 1};
    gate(105) = {.value = 0,
                 .rtuAddress = 7,
                 .msd = 0x0022,
                 .dbVersion = 0x0203,
                 .status = GATE_OK,
                 .flags = 1};
    gate(230) = {.value = 0,
                 .rtuAddress = 7,
                 .msd = 0x0033,
                 .dbVersion = 0x0203,
                 .status = GATE_OK,
                 .flags = 1};
    // Gate 150 lies between 105 and 230 by id but belongs to RTU 8, so the listing must skip it.
    gate(150).rtuAddress = 8;  // another RTU between them
  }
  // The low 16 bits name the first gate and the rest the count: key(100, 3) = 100 + 3 * 65536 =
  // 196708.
  static std::int32_t key(std::int32_t first, std::int32_t count) { return first + count * 65536; }
};

TEST_F(BlockReadTest, ListsTheRtusGatesInIdOrder) {
  EXPECT_EQ(read(io(KIND_BLOCK, key(100, 3))), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  // Seven leading bytes, the last of them the count listed, then each MSD low byte first: 0x0011,
  // 0x0022 and 0x0033 for gates 100, 105 and 230.
  EXPECT_EQ(sent()[0].data,
            (Bytes{0x00, 0x01, 0xC0, 0x03, 0x02, 0xFF, 0x03, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00}));
  EXPECT_EQ(sent()[0].msgId(), 100);
  EXPECT_EQ(sent()[0].rtuAddress(), 7);
  EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO :Start to read 3 MSD's"});
  // One 64 ms pause follows a block that OpenBSI took.
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{64});
}

TEST_F(BlockReadTest, CountsStopAtTheRtusLastGateAndAtTheAskedCount) {
  struct Case {
    std::int32_t count;
    std::uint8_t listed;
  };
  // Asking 35 from gate 100 lists only the 3 gates RTU 7 has from there on; asking 2 stops at the
  // count.
  for (const Case c : {Case{2, 2}, Case{35, 3}}) {
    SCOPED_TRACE(c.count);
    resetStandins();
    EXPECT_EQ(write(io(KIND_BLOCK, key(100, c.count))), VPI_DONE) << "the write command reads too";
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].data.size(), 7u + 2u * c.listed);
    EXPECT_EQ(sent()[0].data[6], c.listed);
  }
}

// A block that lists no gate is not sent: its answer would carry no element, which the receive
// path takes for a write's confirmation.
TEST_F(BlockReadTest, ABlockOfNoGateSendsNothing) {
  for (const std::int32_t count : {0, -4}) {
    resetStandins();
    EXPECT_EQ(read(io(KIND_BLOCK, key(100, count))), VPI_REJECT);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(logTexts(),
              std::vector<std::string>{"DedADO: Block of gate 100 lists no gate, nothing read"});
  }
}

// A gate without its MSD, or with one learnt under another version of the RTU's database than
// the first gate's (after a rebuild its MSD may name another signal in the first gate's version),
// stops the block: nothing is sent.
TEST_F(BlockReadTest, AGateWithoutAnMsdOfTheFirstGatesVersionStopsTheBlock) {
  struct Case {
    const char* name;
    std::uint16_t msd;
    std::uint16_t dbVersion;
  };
  // Only gate 230 changes, so it is the block's last gate that stops it after the first two pass
  // the check.
  const Case cases[] = {
      {"no MSD", 0, 0x0203},
      {"another version", 0x0022, 0x0204},
      {"another version, the first gate's MSD", 0x0011, 0x0103},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetStandins();
    gate(230).msd = c.msd;
    gate(230).dbVersion = c.dbVersion;
    EXPECT_EQ(read(io(KIND_BLOCK, key(100, 3))), VPI_REJECT);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(logTexts(), std::vector<std::string>{"DedADO: Block read fail(230), poll MSD's !"});
    EXPECT_EQ(standin::host::log()[0].level, 8);
  }
}

TEST_F(BlockReadTest, SendFailuresTellMinus118Apart) {
  struct Case {
    std::vector<std::int32_t> results;
    std::int32_t expected;
  };
  // -118 becomes a communication failure; thirty no-buffer results and any other failure become a
  // refusal. None of them logs the buffer advice that a single read gives.
  const Case cases[] = {{{-118}, VPI_COMM_FAIL},
                        {std::vector<std::int32_t>(30, -105), VPI_REJECT},
                        {{-7}, VPI_REJECT}};
  for (const auto& c : cases) {
    resetStandins();
    bsi()->queueSendResults(c.results);
    EXPECT_EQ(read(io(KIND_BLOCK, key(100, 3))), c.expected);
    EXPECT_FALSE(standin::host::logged("DedADO: Reduce gates sample rate"));
  }
  // This is checked after the loop, so it sees only the -7 case, which neither retries nor pauses.
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{}) << "-7 ends the tries at once";
}

TEST_F(BlockReadTest, WaitsForRoomInOpenBsisBuffersBoundedAt102Pauses) {
  // The wait repeats while the pending count is 50 or more. 60 and 50 each cost a logged 1000 ms
  // pause, and 49 lets the block go, followed by its 64 ms pause.
  bsi()->queuePendingCounts({60, 50, 49});
  EXPECT_EQ(read(io(KIND_BLOCK, key(100, 1))), VPI_DONE);
  EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{1000, 1000, 64}));
  EXPECT_TRUE(standin::host::logged("DedADO: Waiting before Block of MSD's(pkt=60)"));
  EXPECT_TRUE(standin::host::logged("DedADO: Waiting before Block of MSD's(pkt=50)"));

  resetStandins();
  bsi()->queuePendingCounts(std::vector<std::int32_t>(500, 80));
  EXPECT_EQ(read(io(KIND_BLOCK, key(100, 1))), VPI_DONE) << "goes on regardless";
  // With room never freed, the wait stops after 102 pauses, 101 of them logged, and the block is
  // sent anyway; the one extra pause is the one after the send.
  EXPECT_EQ(pauseDurations().size(), 102u + 1u);
  EXPECT_EQ(standin::host::countLogged("DedADO: Waiting before Block of MSD's(pkt=80)"), 101u);
}

TEST_F(BlockReadTest, KeysThatDoNotFitAreRefused) {
  // A first gate of 32768 or 40000, or a count of 36 where 35 still passes, is refused. sent() is
  // never reset here, so the check after the loop covers all three keys.
  for (std::int32_t bad : {key(32768 & 0xFFFF, 3), key(100, 36), key(40000, 1)}) {
    EXPECT_EQ(read(io(KIND_BLOCK, bad)), VPI_REJECT);
  }
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace dedado::test
