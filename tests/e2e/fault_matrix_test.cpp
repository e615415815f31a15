// The fault matrix: the built module on the simulated plant, one fault a row, and what must hold
// after every one of them, whatever the fault:
//   - the receive thread is still running (no crash; the sanitizers abort on any report);
//   - no MSD the database file held before the fault is lost from it (a database change excepted:
//     its MSDs are learnt again by the next poll, and the file then holds the new ones);
//   - no gate reads a value that is not its own signal's;
//   - no write is reported done that the RTU did not take.
// Rows that damage the driver's files do it before start-up; the others during the run.

#include "fault_matrix.h"

namespace dedado::test {
namespace {

TEST_P(FaultMatrix, TheDriverGoesOnAndNothingIsLostOrMisplaced) {
  const FaultRow& row = GetParam();
  std::ofstream("dedADO.int") << "ALARM=ON\nRBE=ON,2\n";
  if (row.beforeStart) row.beforeStart(*this);
  startAndCompile();
  // Whatever the files held: a value read before any poll is the gate's own.
  for (const std::int32_t gate : PLAIN) expectOwnValue(gate, false);
  ASSERT_EQ(writeState(POLL, 1), VPI_DONE);
  const Bytes saved = readFile("QelMSD.dat");
  for (const std::int32_t gate : PLAIN) ASSERT_NE(fileMsd(saved, gate), 0) << gate;

  if (row.fault) row.fault(*this);
  idle(6000);

  ASSERT_TRUE(running()) << "the receive thread ended";
  const Bytes afterFault = readFile("QelMSD.dat");
  if (row.databaseChange) {
    ASSERT_EQ(writeState(POLL, 1), VPI_DONE);
    const Bytes relearnt = readFile("QelMSD.dat");
    for (const std::int32_t gate : PLAIN) {
      const auto* name = gate == FLOW ? "AI.FLOW.X" : gate == PUMP ? "DI.PUMP.RUN" : "AI.LEVEL.X";
      EXPECT_EQ(fileMsd(relearnt, gate), network_->signal("RTU1", name)->msd) << gate;
    }
  } else {
    for (const std::int32_t gate : PLAIN) {
      EXPECT_EQ(fileMsd(afterFault, gate), fileMsd(saved, gate)) << "MSD of gate " << gate;
    }
  }
  for (const std::int32_t gate : PLAIN) expectOwnValue(gate);
  expectHonestWrite(41.5F);
  ASSERT_TRUE(running());
}

const FaultRow ROWS[] = {
    {.name = "RtuOfflineAndBack",
     .fault =
         [](FaultMatrix& m) {
           m.network_->setOnline("RTU1", false);
           EXPECT_NE(m.writeFloat(FLOW, 12.0F), VPI_DONE) << "an offline RTU took nothing";
           EXPECT_EQ(m.read(FLOW), VPI_COMM_FAIL);
           m.idle(3000);
           m.network_->setOnline("RTU1", true);
         }},
    {.name = "LostReplies",
     .fault =
         [](FaultMatrix& m) {
           m.network_->loseReplies("RTU1", 3);
           m.read(FLOW);
           m.read(PUMP);
           EXPECT_NE(m.writeFloat(FLOW, 13.0F), VPI_DONE) << "its reply was lost";
         }},
    {.name = "NoBufferStorm",
     .fault =
         [](FaultMatrix& m) {
           m.network_->queueSendResults(std::vector<std::int32_t>(40, -105));
           EXPECT_EQ(m.read(FLOW), VPI_REJECT);
           EXPECT_EQ(m.writeFloat(FLOW, 14.0F), VPI_COMM_FAIL);
         }},
    {.name = "BlockReadRefused118",
     .fault =
         [](FaultMatrix& m) {
           m.network_->queueSendResults({-118});
           EXPECT_EQ(m.read(BLOCK), VPI_COMM_FAIL);
         }},
    {.name = "OpenBsiShutdownNotice",
     .fault = [](FaultMatrix& m) { m.network_->announceShutdown(); }},
    {.name = "EveryMalformedMessage",
     .fault =
         [](FaultMatrix& m) {
           for (const auto kind :
                {Malformed::ReplyTruncatedValue, Malformed::ReplyCountBeyondData,
                 Malformed::ReplyIllegalType, Malformed::ReplyStringType,
                 Malformed::AlarmCountBeyondData, Malformed::AlarmUnterminatedName,
                 Malformed::AlarmTruncatedRecord, Malformed::RbeUnknownFunction,
                 Malformed::RbeCountBeyondData, Malformed::RbeUnterminatedName,
                 Malformed::RbeTruncatedElement, Malformed::UnknownMessageType,
                 Malformed::EmptyBody}) {
             EXPECT_TRUE(m.network_->deliverMalformed(kind, "RTU1", FLOW));
           }
         }},
    {.name = "ReceiveCallFailingForAWhile",
     .fault =
         [](FaultMatrix& m) {
           m.network_->failReceives(200, -3);
           m.read(FLOW);
         }},
    {.name = "DatabaseChange",
     .fault = [](FaultMatrix& m) { m.network_->changeDatabase("RTU1"); },
     .databaseChange = true},
    {.name = "SaveCannotCreate",
     .fault =
         [](FaultMatrix& m) {
           // Something already stands under the save's own temporary name.
           std::filesystem::create_directory(m.tempName());
           EXPECT_EQ(m.writeState(POLL, 1), VPI_DONE);
           EXPECT_TRUE(std::filesystem::is_directory(m.tempName())) << "not the save's to remove";
           std::filesystem::remove(m.tempName());
         }},
    {.name = "SaveCannotRename",
     .fault =
         [](FaultMatrix& m) {
           // The name is taken by a directory that is not empty: the rename cannot replace it.
           const Bytes kept = readFile("QelMSD.dat");
           std::filesystem::rename("QelMSD.dat", "kept.dat");
           std::filesystem::create_directories("QelMSD.dat/in-the-way");
           EXPECT_EQ(m.writeState(POLL, 1), VPI_DONE);
           EXPECT_TRUE(standin::host::logged("DedADO: Can not save Bristol database (rename of " +
                                             m.tempName() + " failed), QelMSD.dat kept"));
           EXPECT_FALSE(std::filesystem::exists(m.tempName()));
           std::filesystem::remove_all("QelMSD.dat");
           std::filesystem::rename("kept.dat", "QelMSD.dat");
           EXPECT_EQ(readFile("QelMSD.dat"), kept);
         }},
    {.name = "MissingDatabase"},
    {.name = "ShortDatabase",
     .beforeStart = [](FaultMatrix&) { writeFile("QelMSD.dat", randomBytes(30, 1)); }},
    {.name = "LongDatabase",
     .beforeStart =
         [](FaultMatrix&) { writeFile("QelMSD.dat", randomBytes(32768 * 12 + 100, 2)); }},
    {.name = "RandomDatabase",
     .beforeStart = [](FaultMatrix&) { writeFile("QelMSD.dat", randomBytes(32768 * 12, 3)); }},
    // A database saved by another configuration: gate 17 bound to another RTU with the MSD and
    // version that the pump's signal has in this RTU. Read by that MSD, the flow gate would
    // report the pump's state as its own.
    {.name = "DatabaseOfAnotherConfiguration",
     .beforeStart =
         [](FaultMatrix&) {
           Bytes file(32768 * 12, 0);
           const Bytes flow = {0x09, 0x00, 0x00, 0x01, 0x02, 0x24, 0x77, 0, 0, 0, 0, 0x01};
           std::copy(flow.begin(), flow.end(), file.begin() + FLOW * 12);
           writeFile("QelMSD.dat", file);
         }},
    {.name = "GarbageConfiguration",
     .beforeStart = [](FaultMatrix&) { writeFile("dedADO.int", randomBytes(20000, 4)); }},
};

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(ROWS),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dedado::test
