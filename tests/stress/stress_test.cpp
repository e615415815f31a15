// The host's thread and the receive thread at full speed on one instance block, with outside
// calls that share no lock: the receive thread runs `receiveThread` over a stream of replies,
// alarms and RBE reports for the plant's gates, while the host's thread reads those gates (values
// by MSD and status bits) and writes to gates that the stream answers as done, refuses, fails or
// never answers, a fixed count of times. Built with ThreadSanitizer, a plain access to a gate
// field that both threads reach shows as a data race. In every build, each answer the host gets
// must be one the stream could have caused: a value or status bit some message stored, and for a
// write exactly the answer the stream gives its gate.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "entry/command_table.h"
#include "lifecycle/start.h"
#include "outside/vpi.h"
#include "outside_stubs.h"
#include "platform/thread_start.h"
#include "receive/receive_thread.h"
#include "state/tables.h"
#include "state/write_handshake.h"
#include "stress_plant.h"
#include "support/instance_block.h"

namespace dedado::stress {
namespace {

constexpr std::size_t STREAM_ROUNDS = 16;
constexpr std::int64_t HOST_OPERATIONS = 1 << 20;
constexpr std::int64_t WRITE_EVERY = 1024;        // one operation in 1024 is a write
constexpr std::int64_t SILENT_WRITE_EVERY = 512;  // one write in 512 goes to the silent gate
constexpr std::size_t VIOLATIONS_KEPT = 20;

constexpr std::array<std::int32_t, 4> BIT_KINDS = {KIND_BIT_M, KIND_BIT_A, KIND_BIT_C, KIND_BIT_Q};

std::uint8_t flagOf(std::int32_t kind) {
  switch (kind) {
    case KIND_BIT_M:
      return 0x10;
    case KIND_BIT_C:
      return 0x20;
    case KIND_BIT_A:
      return 0x40;
    default:
      return 0x80;
  }
}

std::uint32_t cellWord(const std::array<std::uint8_t, 4>& cell) {
  return std::uint32_t{cell[0]} | std::uint32_t{cell[1]} << 8 | std::uint32_t{cell[2]} << 16 |
         std::uint32_t{cell[3]} << 24;
}

std::uint16_t cellState(const std::array<std::uint8_t, 4>& cell) {
  return static_cast<std::uint16_t>(cell[2] | cell[3] << 8);
}

struct WriteTarget {
  std::uint16_t gate;
  std::int32_t kind;
  std::int32_t gateType;
};

struct Tally {
  std::array<std::int64_t, 3> reads{};
  std::array<std::int64_t, 3> bitReads{};
  std::array<std::array<std::int64_t, 3>, 4> writes{};  // by WriteClass, then result
};

// The host's side: a fixed schedule of reads and writes, each answer checked against what the
// stream allows.
class Host {
 public:
  Host(VpiState& state, const Plant& plant) : state_(state), plant_(plant) {
    const auto& done = plant.doneGates;
    const auto& refused = plant.refusedGates;
    const auto& failed = plant.failedGates;
    targets_ = {{done[0].id, KIND_SIGNAL, GATE_ANALOG},    {done[1].id, KIND_BIT_M, GATE_ANALOG},
                {refused[0].id, KIND_SIGNAL, GATE_ANALOG}, {done[2].id, KIND_SIGNAL, GATE_LOGICAL},
                {failed[0].id, KIND_BIT_Q, GATE_ANALOG},   {done[3].id, KIND_BIT_A, GATE_ANALOG},
                {refused[1].id, KIND_BIT_C, GATE_ANALOG},  {done[0].id, KIND_BIT_Q, GATE_ANALOG},
                {failed[1].id, KIND_SIGNAL, GATE_ANALOG},  {done[1].id, KIND_BIT_C, GATE_ANALOG},
                {done[2].id, KIND_BIT_M, GATE_ANALOG},     {done[3].id, KIND_SIGNAL, GATE_ANALOG}};
    for (const auto& model : done) {
      // Every bit of a done gate starts clear; only the host's confirmed bit writes change them.
      bitsOfDoneGate_.push_back({model.id, {}});
    }
  }

  void run(std::int64_t operations) {
    std::int64_t writes = 0;
    std::int64_t bitReads = 0;
    std::int64_t doneBitReads = 0;
    std::int64_t valueReads = 0;
    for (std::int64_t i = 0; i < operations; ++i) {
      if (i % WRITE_EVERY == WRITE_EVERY - 1) {
        write(writes++);
      } else if (i % 16 == 0) {
        readDoneBit(doneBitReads++);
      } else if (i % 4 == 0) {
        readBit(bitReads++);
      } else {
        readValue(valueReads++);
      }
    }
  }

  const Tally& tally() const { return tally_; }
  const std::vector<std::string>& violations() const { return violations_; }
  std::int64_t violationCount() const { return violationCount_; }

 private:
  std::int32_t call(std::int32_t command, GateIoData& io) {
    VpiRequest request{&state_, command, 1, 0, &io};
    return dispatchCommand(&request);
  }

  GateIoData ioFor(std::uint16_t gate, std::int32_t kind, std::int32_t gateType,
                   std::array<std::uint8_t, 4>& cell) {
    GateIoData io{};
    io.address = "RTU7:AI.STRESS.X";
    io.rtuAddress = RTU;
    io.kind = kind;
    io.key = gate;
    io.gateType = gateType;
    io.value = cell.data();
    return io;
  }

  // One answer of the driver, named for a failure message.
  struct Answer {
    const char* operation;
    std::int64_t number;
    std::uint16_t gate;
    std::int32_t kind;
    std::int32_t result;
  };

  void violation(const Answer& answer, const std::string& what) {
    ++violationCount_;
    if (violations_.size() >= VIOLATIONS_KEPT) return;
    std::ostringstream text;
    text << answer.operation << " " << answer.number << " of gate " << answer.gate << " (kind "
         << answer.kind << "): result " << answer.result << ", " << what;
    violations_.push_back(text.str());
  }

  static bool isResultCode(std::int32_t result) { return result >= 0 && result <= 2; }

  void readValue(std::int64_t n) {
    const GateModel& model =
        plant_.readGates[static_cast<std::size_t>(n) % plant_.readGates.size()];
    std::array<std::uint8_t, 4> cell = {0xA5, 0xA5, 0xA5, 0xA5};
    GateIoData io = ioFor(model.id, KIND_SIGNAL, model.logical ? GATE_LOGICAL : GATE_ANALOG, cell);
    const Answer answer{"read", n, model.id, KIND_SIGNAL, call(VPI_READ, io)};
    if (!isResultCode(answer.result)) return violation(answer, "not a result code");
    ++tally_.reads[static_cast<std::size_t>(answer.result)];
    if (answer.result == VPI_COMM_FAIL && !model.commError) {
      return violation(answer, "a comm failure the stream never reported");
    }
    if (answer.result == VPI_DONE && !model.mayHold(cellWord(cell))) {
      violation(answer, "value " + std::to_string(cellWord(cell)) + " that no message gave");
    }
  }

  void readBit(std::int64_t n) {
    const auto count = static_cast<std::size_t>(n);
    const GateModel& model = plant_.readGates[count % plant_.readGates.size()];
    const std::int32_t kind = BIT_KINDS[(count / plant_.readGates.size()) % BIT_KINDS.size()];
    std::array<std::uint8_t, 4> cell = {0x5A, 0x5A, 0x5A, 0x5A};
    GateIoData io = ioFor(model.id, kind, GATE_LOGICAL, cell);
    const Answer answer{"bit read", n, model.id, kind, call(VPI_READ, io)};
    if (!isResultCode(answer.result)) return violation(answer, "not a result code");
    if (answer.result == VPI_COMM_FAIL && !model.commError) {
      return violation(answer, "a comm failure the stream never reported");
    }
    ++tally_.bitReads[static_cast<std::size_t>(answer.result)];
    if (answer.result != VPI_DONE) return;
    if (cell[0] != 0x5A || cell[1] != 0x5A) {
      return violation(answer, "the lower half of the cell changed");
    }
    const std::uint16_t state = cellState(cell);
    if (state > 1 || !model.mayShow(flagOf(kind), state == 1)) {
      violation(answer, "state " + std::to_string(state) + " that no message gave");
    }
  }

  // A done gate's flags change only by the host's own confirmed bit writes: a read shows the
  // state the last of them set.
  void readDoneBit(std::int64_t n) {
    const auto count = static_cast<std::size_t>(n);
    const std::int32_t kind = BIT_KINDS[count % BIT_KINDS.size()];
    auto& [gate, bits] = bitsOfDoneGate_[(count / BIT_KINDS.size()) % bitsOfDoneGate_.size()];
    std::array<std::uint8_t, 4> cell = {0x5A, 0x5A, 0x5A, 0x5A};
    GateIoData io = ioFor(gate, kind, GATE_LOGICAL, cell);
    const Answer answer{"bit read", n, gate, kind, call(VPI_READ, io)};
    // Its status is pending until its first empty reply, then stays 0.
    if (answer.result != VPI_DONE && answer.result != VPI_REJECT) {
      return violation(answer, "neither done nor pending");
    }
    ++tally_.bitReads[static_cast<std::size_t>(answer.result)];
    const int expected = (bits & flagOf(kind)) != 0 ? 1 : 0;
    if (answer.result == VPI_DONE && cellState(cell) != expected) {
      violation(answer, "state " + std::to_string(cellState(cell)) +
                            ", not the one the last confirmed write set");
    }
  }

  void write(std::int64_t n) {
    const bool silent = n % SILENT_WRITE_EVERY == SILENT_WRITE_EVERY - 1;
    const WriteTarget target = silent ? WriteTarget{plant_.silentGate.id, KIND_SIGNAL, GATE_ANALOG}
                                      : targets_[static_cast<std::size_t>(n) % targets_.size()];
    const bool on = (n / static_cast<std::int64_t>(targets_.size())) % 2 == 0;
    std::array<std::uint8_t, 4> cell = {0x00, 0x00, static_cast<std::uint8_t>(on ? 1 : 0), 0x00};
    if (target.kind == KIND_SIGNAL && target.gateType == GATE_ANALOG) cell = {0, 0, 0x80, 0x3F};
    GateIoData io = ioFor(target.gate, target.kind, target.gateType, cell);
    const Answer answer{"write", n, target.gate, target.kind, call(VPI_WRITE, io)};

    const WriteClass writeClass = plant_.writeClassOf(target.gate);
    if (answer.result != expectedWriteResult(writeClass)) {
      return violation(answer, "not the answer the stream gives this gate");
    }
    ++tally_.writes[static_cast<std::size_t>(writeClass)][static_cast<std::size_t>(answer.result)];
    if (answer.result == VPI_DONE && isBitKind(target.kind)) {
      for (auto& [gate, bits] : bitsOfDoneGate_) {
        if (gate != target.gate) continue;
        const std::uint8_t flag = flagOf(target.kind);
        bits = static_cast<std::uint8_t>(on ? bits | flag : bits & ~flag);
      }
    }
  }

  VpiState& state_;
  const Plant& plant_;
  std::vector<WriteTarget> targets_;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> bitsOfDoneGate_;
  Tally tally_;
  std::vector<std::string> violations_;
  std::int64_t violationCount_ = 0;
};

void receiveThreadBody(void* block) {
  receiveThread(*static_cast<VpiState*>(block));
}

// The fields start-up sets before it starts the receive thread.
void startUp(VpiState& state, const Plant& plant) {
  state.active = 1;
  state.pollPeriod = 100;
  state.driverNo = 1;
  state.clientId = 3;
  state.netFileVersion = 1;
  state.alarmsOn = 1;
  state.rbeOn = 1;
  state.rbeCount = 0;
  state.rbeRate = DEFAULT_RBE_RATE;
  resetTables(state);
  resetWriteHandshake(state);
  bindGates(state, plant);
  state.receiveRunning.store(1, std::memory_order_release);
}

void waitUntil(const auto& done) {
  while (!done()) std::this_thread::yield();
}

std::string tallyText(const Tally& tally) {
  std::ostringstream text;
  const auto row = [&text](const char* name, const std::array<std::int64_t, 3>& results) {
    text << "  " << name << ": " << results[0] << " x 0, " << results[1] << " x 1, " << results[2]
         << " x 2\n";
  };
  row("reads", tally.reads);
  row("bit reads", tally.bitReads);
  row("writes to done gates", tally.writes[0]);
  row("writes to refused gates", tally.writes[1]);
  row("writes to failed gates", tally.writes[2]);
  row("writes to the silent gate", tally.writes[3]);
  return text.str();
}

TEST(StressTwoThreads, EveryAnswerIsOneTheStreamAllows) {
  const Plant plant = buildPlant(STREAM_ROUNDS);
  // What the exact answers of the writes rest on: each answered gate's answer comes round far
  // sooner than a write gives up.
  for (const auto* group : {&plant.doneGates, &plant.refusedGates, &plant.failedGates}) {
    for (const auto& model : *group) {
      ASSERT_LE(longestAnswerGap(model, plant.stream.size()), 100u) << "gate " << model.id;
    }
  }
  installStream(plant.stream);
  test::InstanceBlock block;  // as the host allocates it: the size the driver reports, zero-filled
  VpiState& state = block.state();
  startUp(state, plant);

  ASSERT_TRUE(platform::startThread<receiveThreadBody>(&state, RECEIVE_STACK_SIZE));
  // The host starts once messages flow, so that the two threads overlap from the first operation.
  waitUntil([] { return counts().receives.load(std::memory_order_relaxed) > 0; });

  Host host(state, plant);
  host.run(HOST_OPERATIONS);

  endHostWait();
  waitUntil([&state] { return state.receiveRunning.load(std::memory_order_acquire) == 0; });

  const CallCounts& calls = counts();
  std::cout << "host operations: " << HOST_OPERATIONS << "\n"
            << tallyText(host.tally()) << "messages handed out: " << calls.receives.load()
            << " (stream of " << plant.stream.size() << ")\n"
            << "values to the host: " << calls.putValues.load() << " ("
            << calls.timedPutValues.load() << " with time stamp)\n";

  for (const auto& text : host.violations()) ADD_FAILURE() << text;
  EXPECT_EQ(host.violationCount(), 0);
  // One host thread: no write ever finds another in flight, and none leaves the handshake held.
  EXPECT_EQ(calls.writeInFlightLines.load(), 0u);
  EXPECT_EQ(state.writePending.load(), NO_GATE);
  // Only the silent gate's writes give up, each with its line.
  EXPECT_EQ(calls.writeTimeoutLines.load(),
            static_cast<std::uint64_t>(host.tally().writes[3][VPI_COMM_FAIL]));
  EXPECT_GT(host.tally().writes[3][VPI_COMM_FAIL], 0);
  // Every alarm and RBE element of the stream matches its gate by MSD.
  EXPECT_EQ(calls.lookupsByName.load(), 0u);
  // The receive thread ended as it should: unregistered, its host client removed.
  EXPECT_EQ(calls.unregisters.load(), 1u);
  EXPECT_EQ(calls.clientsRemoved.load(), 1u);
  // The stream never moves a gate: RTU, MSD and version stay as bound.
  for (const auto& model : plant.readGates) {
    const GateSlot& slot = state.gates[model.id];
    EXPECT_EQ(load(slot.rtuAddress), RTU) << "gate " << model.id;
    EXPECT_EQ(load(slot.msd), model.msd) << "gate " << model.id;
    EXPECT_EQ(load(slot.dbVersion), DB_VERSION) << "gate " << model.id;
    EXPECT_TRUE(model.mayHold(load(slot.value))) << "gate " << model.id;
  }
}

}  // namespace
}  // namespace dedado::stress
