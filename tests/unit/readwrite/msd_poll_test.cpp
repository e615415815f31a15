#include <cstring>
#include <filesystem>

#include "gate_io_fixture.h"
#include "receive/receive_thread.h"
#include "receive/reply_apply.h"
#include "support/fresh_directory.h"
#include "wire/bsi_header.h"

namespace dedado::test {
namespace {

class MsdPollTest : public GateIoTest {
 protected:
  void bind(std::size_t id, std::uint16_t rtu, const std::string& address) {
    gate(id).rtuAddress = rtu;
    gate(id).msd = static_cast<std::uint16_t>(0x100 + id);
    gate(id).status = GATE_OK;
    standin::host::defineGate({.id = static_cast<std::int32_t>(id),
                               .name = "g" + std::to_string(id),
                               .address = address});
  }
  GateIoData pollGate() { return io(KIND_POLL, 0, "!!RTU1", GATE_LOGICAL, 7); }

  FreshDirectory directory_;
};

// A slot the database file bound whose gate this run's configuration never compiled: it is no
// gate of its RTU until compiled, so the block read, the reply's walk, the look-up by MSD and the
// poll all pass it by, and it keeps what the file gave it.
TEST_F(MsdPollTest, ASlotNoAddressCompiledTakesNoPartInTheRtusWalks) {
  bind(3, 7, "RTU1:AI.A.X");
  bind(5, 7, "RTU1:AI.OLD.X");
  bind(9, 7, "RTU1:AI.D.Z");
  gate(5).status = GATE_NOT_COMPILED;

  EXPECT_EQ(read(io(KIND_BLOCK, 3 | (3 << 16), "!B00003 3", GATE_LOGICAL)), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].data,
            (Bytes{0x00, 0x01, 0xC0, 0x00, 0x00, 0xFF, 0x02, 0x03, 0x01, 0x09, 0x01}));

  // The reply's two elements go to gates 3 and 9.
  auto header = standin::bsi::receivedHeader(MSG_RDB_REPLY, 3, 7);
  std::memcpy(state().rxHeader, header.data(), header.size());
  const std::uint8_t reply[] = {0x00, 0x02, 0x00, 0x01, 0x00, 0x01};
  std::memcpy(state().rxData, reply, sizeof reply);
  handleReceiveResult(state(), bsi::RX_MESSAGE);
  std::vector<std::int32_t> puts;
  for (const auto& put : standin::host::putValues()) puts.push_back(put.gateId);
  EXPECT_EQ(puts, (std::vector<std::int32_t>{3, 9}));
  EXPECT_EQ(findGateByMsd(state(), 7, 0x105, 0), -1);

  standin::bsi::clearSent();
  EXPECT_EQ(write(pollGate()), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(
      sent()[0].data,
      concat({{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x02}, nameBytes("AI.A.X"), nameBytes("AI.D.Z")}));
  EXPECT_EQ(gate(5).msd, 0x105);
  EXPECT_EQ(gate(5).rtuAddress, 7);
  EXPECT_EQ(gate(5).status, GATE_NOT_COMPILED);
}

TEST_F(MsdPollTest, OnePacketNamesTheRtusGatesInIdOrderAndTheTableIsSaved) {
  bind(3, 7, "RTU1:AI.A.X");
  bind(5, 8, "RTU2:AI.B.X");
  bind(7, 7, "RTU1:DI.C.Y");
  bind(9, 7, "RTU1:AI.D.Z");

  EXPECT_EQ(write(pollGate()), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].msgId(), 3);
  EXPECT_EQ(sent()[0].rtuAddress(), 7);
  EXPECT_EQ(sent()[0].data, concat({{0x04, 0x03, 0xD0, 0x01, 0xFF, 0x03},
                                    nameBytes("AI.A.X"),
                                    nameBytes("DI.C.Y"),
                                    nameBytes("AI.D.Z")}));
  for (std::size_t id : {3u, 7u, 9u}) {
    EXPECT_EQ(gate(id).msd, 0x100 + id) << id << ": no answer came, the MSD it had stays";
    EXPECT_EQ(gate(id).status, GATE_PENDING) << id;
  }
  EXPECT_EQ(gate(5).msd, 0x105) << "another RTU's gate keeps its MSD";
  EXPECT_EQ(gate(5).status, GATE_OK);
  EXPECT_EQ(state().msdPolling, 0);
  EXPECT_EQ(logTexts(), (std::vector<std::string>{
                            "DedADO: Start polling MSD's for RTU 7!",
                            "DedADO: Request MSD for Tag AI.A.X,Id=3",
                            "DedADO: Request MSD for Tag DI.C.Y,Id=7",
                            "DedADO: Request MSD for Tag AI.D.Z,Id=9",
                            "DedADO: Send reqest for 3 MSD's rtu=7",
                            "DedADO: MSD's request passed !!",
                            "DedADO: Write Bristol database to file !!",
                        }));
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{256});
  EXPECT_EQ(std::filesystem::file_size("QelMSD.dat"), 32768u * 12u);
}

// While the packets go out, every reply is read with MSD and version, late ones included.
TEST_F(MsdPollTest, PollingIsFlaggedWhileThePacketsGoOut) {
  bind(3, 7, "RTU1:AI.A.X");
  std::vector<std::uint8_t> flagAtPause;
  standin::clock::setPauseHook(
      [&](std::uint32_t, std::size_t) { flagAtPause.push_back(state().msdPolling); });
  EXPECT_EQ(write(pollGate()), VPI_DONE);
  EXPECT_EQ(flagAtPause, std::vector<std::uint8_t>{1}) << "during the 256 ms after the packet";
  EXPECT_EQ(state().msdPolling, 0);
}

TEST_F(MsdPollTest, ReadingAPollGateRunsThePollButYieldsNoValue) {
  bind(3, 7, "RTU1:AI.A.X");
  EXPECT_EQ(read(pollGate()), VPI_REJECT);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_TRUE(standin::host::logged("DedADO: MSD's request passed !!"));
}

TEST_F(MsdPollTest, NamesPast200BytesSplitThePacket) {
  // Addresses of 39 characters, the most the poll reads: each name takes 35 bytes with its NUL,
  // so the sixth passes 200 and closes the first packet.
  for (std::size_t id = 10; id < 18; ++id) {
    bind(id, 7, "RTU1:" + std::string(31, 'N') + std::to_string(id) + "X");
  }

  EXPECT_EQ(write(pollGate()), VPI_DONE);
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[0].msgId(), 10);
  EXPECT_EQ(sent()[0].data[5], 6);
  EXPECT_EQ(sent()[0].data.size(), 6u + 6u * 35u);
  EXPECT_EQ(sent()[1].msgId(), 16) << "the first gate not yet sent";
  EXPECT_EQ(sent()[1].data[5], 2);
  EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{256, 256}));
}

TEST_F(MsdPollTest, AFailedPacketEndsThePollWithoutSaving) {
  bind(3, 7, "RTU1:AI.A.X");
  bsi()->queueSendResults(std::vector<std::int32_t>(30, -105));
  EXPECT_EQ(write(pollGate()), VPI_COMM_FAIL);
  EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>(30, 1000));
  EXPECT_EQ(state().msdPolling, 0);
  EXPECT_EQ(gate(3).status, GATE_PENDING);
  EXPECT_EQ(gate(3).msd, 0x103);
  EXPECT_TRUE(standin::host::logged("DedADO: BSISendData failed (-105)"));
  EXPECT_FALSE(standin::host::logged("DedADO: Reduce gates sample rate"));
  EXPECT_FALSE(std::filesystem::exists("QelMSD.dat"));

  bsi()->queueSendResults(std::vector<std::int32_t>(30, -105));
  EXPECT_EQ(read(pollGate()), VPI_REJECT) << "a read of a poll gate yields no value either way";
}

TEST_F(MsdPollTest, WaitsForEmptyBuffersBeforeAndAfter) {
  bind(3, 7, "RTU1:AI.A.X");
  bsi()->queuePendingCounts({3, 0, 2, 0});
  EXPECT_EQ(write(pollGate()), VPI_DONE);
  EXPECT_EQ(pauseDurations(), (std::vector<std::uint32_t>{1000, 256, 1000}));
  EXPECT_TRUE(standin::host::logged("DedADO: Waiting before request MSD's (pkt=3)"));
  EXPECT_TRUE(standin::host::logged("DedADO: Waiting after request MSD's (pkt=2)"));
  for (auto length : standin::bsi::buffStatsLengths()) EXPECT_EQ(length, 14);
}

// A gate bound to the RTU whose host definition has no signal name cannot be asked for; it is
// released from the RTU, so that the reply's elements and the RTU's gates stay in step.
TEST_F(MsdPollTest, AGateWithoutSignalNameIsUnboundAndLeftOut) {
  bind(2, 7, "STALE-TEXT");
  bind(3, 7, "RTU1:AI.A.X");
  bind(4, 7, "RTU1:" + std::string(40, 'L'));  // longer than the 39 characters read
  bind(6, 7, "RTU1:AI.B.X");

  EXPECT_EQ(write(pollGate()), VPI_DONE);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].msgId(), 3) << "the packet begins at its first named gate";
  EXPECT_EQ(sent()[0].data[5], 2);
  EXPECT_EQ(gate(2).rtuAddress, 0);
  EXPECT_EQ(gate(4).rtuAddress, 0);
  EXPECT_EQ(gate(6).rtuAddress, 7);
  EXPECT_TRUE(standin::host::logged("DedADO: Gate 2 of RTU 7 has no signal name to poll, unbound"));

  // The RTU's answer lists the two named gates; the decoder walks the RTU's gates from the
  // packet's first one, and with the stale gates released each MSD lands on its own gate.
  const auto header = standin::bsi::receivedHeader(MSG_RDB_REPLY, 3, 7);
  std::memcpy(state().rxHeader, header.data(), header.size());
  const std::vector<std::uint8_t> reply = {0x00, 0x02,                                    //
                                           0x02, 0,    0, 0x80, 0x3F, 0x31, 0x00, 9, 0,   // gate 3
                                           0x02, 0,    0, 0x00, 0x40, 0x36, 0x00, 9, 0};  // gate 6
  state().msdPolling = 1;
  applyReply(state(), decodeBsiHeader(state().rxHeader), reply);
  EXPECT_EQ(gate(3).msd, 0x31);
  EXPECT_EQ(gate(6).msd, 0x36);
  EXPECT_EQ(gate(2).msd, 0x102) << "the released gates take nothing from the reply";
  EXPECT_EQ(gate(4).msd, 0x104);
  std::vector<std::int32_t> handedOver;
  for (const auto& put : standin::host::putValues()) handedOver.push_back(put.gateId);
  EXPECT_EQ(handedOver, (std::vector<std::int32_t>{3, 6}));
}

// What a poll knew stays until the RTU says otherwise: an answer replaces a gate's MSD and
// version, a refusal of its name forgets them, and a gate whose answer never came (the RTU
// offline, the reply lost) keeps what it had, in the table and in the file saved after the poll.
TEST_F(MsdPollTest, AGateKeepsItsMsdUntilTheRtuAnswersItsName) {
  bind(3, 7, "RTU1:AI.A.X");
  bind(6, 7, "RTU1:AI.B.X");
  bind(9, 7, "RTU1:AI.C.X");
  gate(9).dbVersion = 4;
  const auto header = standin::bsi::receivedHeader(MSG_RDB_REPLY, 3, 7);
  std::memcpy(state().rxHeader, header.data(), header.size());
  state().msdPolling = 1;
  // Gate 3 answered with its MSD, gate 6 refused (no such name); the reply stops before gate 9.
  const std::vector<std::uint8_t> reply = {0x80, 0x02,                                   //
                                           0x00, 0x02, 0, 0, 0x80, 0x3F, 0x31, 0, 9, 0,  // 3
                                           0x02};                                        // 6
  applyReply(state(), decodeBsiHeader(state().rxHeader), reply);
  state().msdPolling = 0;
  EXPECT_EQ(gate(3).msd, 0x31);
  EXPECT_EQ(gate(3).dbVersion, 9);
  EXPECT_EQ(gate(6).msd, 0) << "the RTU knows no such name";
  EXPECT_EQ(gate(6).dbVersion, 0);
  EXPECT_EQ(gate(9).msd, 0x109) << "no answer came for it";
  EXPECT_EQ(gate(9).dbVersion, 4);

  // Outside a poll a refusal of a read by MSD leaves the MSD be (a stale version, a lost signal:
  // the next poll decides).
  applyReply(state(), decodeBsiHeader(state().rxHeader),
             std::vector<std::uint8_t>{0x80, 0x01, 0x04});
  EXPECT_EQ(gate(3).msd, 0x31);
}

}  // namespace
}  // namespace dedado::test
