#pragma once
// The fault matrix's gates, rows and fixture (on the end-to-end plant, e2e_plant.h), shared by the
// rows every platform runs (fault_matrix_test.cpp) and those only POSIX systems can play
// (fault_matrix_rows_posix.cpp).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "e2e_plant.h"
#include "openbsi/network.h"
#include "support/module_host.h"

namespace dedado::test {

using standin::sim::Malformed;
using standin::sim::Network;
using standin::sim::Signal;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t FLOW = 17;   // RTU1:AI.FLOW.X, analog
constexpr std::int32_t PUMP = 18;   // RTU1:DI.PUMP.RUN, logical
constexpr std::int32_t LEVEL = 19;  // RTU1:AI.LEVEL.X, analog
constexpr std::int32_t POLL = 21;   // !!RTU1
constexpr std::int32_t BLOCK = 31;  // !B00017 3
constexpr std::int32_t PLAIN[] = {FLOW, PUMP, LEVEL};

inline const std::vector<GateSpec> GATES = {{FLOW, "RTU1:AI.FLOW.X", GATE_ANALOG},
                                            {PUMP, "RTU1:DI.PUMP.RUN", GATE_LOGICAL},
                                            {LEVEL, "RTU1:AI.LEVEL.X", GATE_ANALOG},
                                            {POLL, "!!RTU1", GATE_LOGICAL},
                                            {BLOCK, "!B00017 3", GATE_LOGICAL}};

inline Bytes readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::string& name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline Bytes randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The MSD the file holds for a gate; 0 when the file does not reach it.
inline std::uint16_t fileMsd(const Bytes& file, std::int32_t gate) {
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

inline void PrintTo(const FaultRow& row, std::ostream* os) {
  *os << row.name;
}

class FaultMatrix : public ModuleHostTest, public ::testing::WithParamInterface<FaultRow> {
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

  std::shared_ptr<Network> network_ = buildE2ePlant();
};

}  // namespace dedado::test
