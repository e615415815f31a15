// The fault matrix: the built module on the simulated plant, one fault a row, and what must hold
// after every one of them, whatever the fault:
//   - the receive thread is still running (no crash; the sanitizers abort on any report);
//   - no MSD the database file held before the fault is lost from it (a database change excepted:
//     its MSDs are learnt again by the next poll, and the file then holds the new ones);
//   - no gate reads a value that is not its own signal's;
//   - no write is reported done that the RTU did not take.
// Rows that damage the driver's files do it before start-up; the others during the run.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "openbsi/network.h"
#include "support/module_host.h"
#include "support/sim_signals.h"

namespace dedado {
namespace {

using standin::sim::Malformed;
using standin::sim::Network;
using standin::sim::RtuConfig;
using standin::sim::Signal;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t FLOW = 17;   // RTU1:AI.FLOW.X, analog
constexpr std::int32_t PUMP = 18;   // RTU1:DI.PUMP.RUN, logical
constexpr std::int32_t LEVEL = 19;  // RTU1:AI.LEVEL.X, analog
constexpr std::int32_t POLL = 21;   // !!RTU1
constexpr std::int32_t BLOCK = 31;  // !B00017 3
constexpr std::int32_t PLAIN[] = {FLOW, PUMP, LEVEL};

const std::vector<test::GateSpec> GATES = {{FLOW, "RTU1:AI.FLOW.X", GATE_ANALOG},
                                           {PUMP, "RTU1:DI.PUMP.RUN", GATE_LOGICAL},
                                           {LEVEL, "RTU1:AI.LEVEL.X", GATE_ANALOG},
                                           {POLL, "!!RTU1", GATE_LOGICAL},
                                           {BLOCK, "!B00017 3", GATE_LOGICAL}};

std::shared_ptr<Network> buildPlant() {
  auto network = std::make_shared<Network>();
  RtuConfig rtu1;
  rtu1.name = "RTU1";
  rtu1.address = 7;
  rtu1.dbVersion = 0x7724;
  rtu1.signals = {test::simSignal("AI.FLOW.X", 0x0106, true, 25.5F),
                  test::simSignal("DI.PUMP.RUN", 0x0201, false, 1.0F),
                  test::simSignal("AI.LEVEL.X", 0x0107, true, 3.0F)};
  network->addRtu(rtu1);
  return network;
}

Bytes readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The MSD the file holds for a gate; 0 when the file does not reach it.
std::uint16_t fileMsd(const Bytes& file, std::int32_t gate) {
  const auto at = static_cast<std::size_t>(gate) * 12 + 3;
  return at + 1 < file.size() ? static_cast<std::uint16_t>(file[at] | file[at + 1] << 8) : 0;
}

class FaultMatrix;

struct FaultRow {
  const char* name;
  // Before start-up, in the fresh directory: the files the driver finds.
  std::function<void(FaultMatrix&)> beforeStart = nullptr;
  // After the MSDs were polled and saved: the fault itself, and whatever undoes it.
  std::function<void(FaultMatrix&)> fault = nullptr;
  bool databaseChange = false;
};

void PrintTo(const FaultRow& row, std::ostream* os) {
  *os << row.name;
}

class FaultMatrix : public test::ModuleHostTest, public ::testing::WithParamInterface<FaultRow> {
 public:
  // What the rows do to the running driver, as the host would.
  using ModuleHostTest::idle;
  using ModuleHostTest::read;
  using ModuleHostTest::writeFloat;
  using ModuleHostTest::writeState;

  void SetUp() override {
    ModuleHostTest::SetUp();
    standin::bsi::setBackend(network_);
    defineGates(GATES);
  }

  // Reads the gate until it answers with a value, and checks it is its signal's. A gate that
  // answers no value after a few reads fails only when `mustAnswer`.
  void expectOwnValue(std::int32_t gate, bool mustAnswer = true) {
    const auto* name = gate == FLOW ? "AI.FLOW.X" : gate == PUMP ? "DI.PUMP.RUN" : "AI.LEVEL.X";
    std::int32_t result = VPI_REJECT;
    for (int attempt = 0; attempt < 4 && result != VPI_DONE; ++attempt) {
      const std::size_t seen = putsOf(gate).size();
      read(gate);
      standin::clock::waitFor([&] { return putsOf(gate).size() > seen; }, 2000);
      result = read(gate);
    }
    if (!mustAnswer && result != VPI_DONE) return;
    ASSERT_EQ(result, VPI_DONE) << "gate " << gate << " never read a value";
    const Signal now = *network_->signal("RTU1", name);
    if (gate == PUMP) {
      EXPECT_EQ(cellState(gate), now.on() ? 1 : 0) << "gate " << gate;
    } else {
      EXPECT_FLOAT_EQ(cellFloat(gate), now.value) << "gate " << gate;
    }
  }

  // A write is done only when the RTU took the value.
  void expectHonestWrite(float value) {
    const std::int32_t result = writeFloat(FLOW, value);
    ASSERT_TRUE(result == VPI_DONE || result == VPI_REJECT || result == VPI_COMM_FAIL);
    if (result == VPI_DONE) {
      EXPECT_FLOAT_EQ(network_->signal("RTU1", "AI.FLOW.X")->value, value) << "done, not taken";
    }
  }

  std::string tempName() {
    char text[64];
    std::snprintf(text, sizeof text, "QelMSD.dat.%lu-%llx", static_cast<unsigned long>(getpid()),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(block_->raw())));
    return text;
  }

  std::shared_ptr<Network> network_ = buildPlant();
};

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
#if !defined(_WIN32)  // a file size limit is POSIX's own
    {.name = "SaveCannotWrite",
     .fault =
         [](FaultMatrix& m) {
           // A disk that takes only 100 KiB more of a file: the write fails part-way.
           struct rlimit before {};
           getrlimit(RLIMIT_FSIZE, &before);
           const auto previous = std::signal(SIGXFSZ, SIG_IGN);
           struct rlimit small = before;
           small.rlim_cur = 100 * 1024;
           setrlimit(RLIMIT_FSIZE, &small);
           EXPECT_EQ(m.writeState(POLL, 1), VPI_DONE);
           setrlimit(RLIMIT_FSIZE, &before);
           std::signal(SIGXFSZ, previous);
           EXPECT_TRUE(standin::host::logged("DedADO: Can not save Bristol database (write of " +
                                             m.tempName() + " failed), QelMSD.dat kept"));
           EXPECT_FALSE(std::filesystem::exists(m.tempName()));
         }},
#endif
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
#if !defined(_WIN32)  // Windows has no FIFO
    {.name = "UnreadableDatabase",
     .beforeStart = [](FaultMatrix&) { ASSERT_EQ(mkfifo("QelMSD.dat", 0600), 0); }},
#endif
    {.name = "GarbageConfiguration",
     .beforeStart = [](FaultMatrix&) { writeFile("dedADO.int", randomBytes(20000, 4)); }},
#if !defined(_WIN32)  // nor /dev/zero
    {.name = "HostileConfiguration",
     .beforeStart =
         [](FaultMatrix&) {
           std::filesystem::remove("dedADO.int");
           std::filesystem::create_symlink("/dev/zero", "dedADO.int");
         }},
#endif
};

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(ROWS),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace dedado
