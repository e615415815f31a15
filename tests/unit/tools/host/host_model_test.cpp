// The host model against a recording entry point: the records it passes for each command, the
// value cells it writes, and a gate id it cannot carry.

#include "host/host_model.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>
#include <vector>

namespace dedado::tools {
namespace {

struct Call {
  std::int32_t command;
  std::int32_t driverNo;
  void* block;
  std::uint16_t gateId = 0;
  std::int32_t kind = -1;
  std::int32_t key = -1;
  ValueCell cell{};
};

class Recorder {
 public:
  EntryPoint entry() {
    return [this](VpiRequest& request) {
      Call call{request.command, request.driverNo, request.state};
      if (request.command == VPI_ADDRESS) {
        auto* data = static_cast<AddressData*>(request.data);
        call.gateId = data->gateId;
        data->rtuAddress = 7;
        data->kind = KIND_SIGNAL;
        data->key = data->gateId;
      } else if (request.command == VPI_READ || request.command == VPI_WRITE) {
        const auto* io = static_cast<GateIoData*>(request.data);
        call.kind = io->kind;
        call.key = io->key;
        std::copy(io->value, io->value + 4, call.cell.begin());
        if (request.command == VPI_READ) {  // the driver answers state 1
          io->value[2] = 1;
          io->value[3] = 0;
        }
      }
      calls.push_back(call);
      return VPI_DONE;
    };
  }
  std::vector<Call> calls;
};

HostGate gate(std::int32_t id, std::int32_t type) {
  HostGate g;
  g.id = id;
  g.name = "G" + std::to_string(id);
  g.address = "RTU1:A.B.C";
  g.type = type;
  return g;
}

TEST(HostModel, CompilesReadsAndWritesThroughTheCellsTheHostKeeps) {
  Recorder recorder;
  int block = 0;
  HostModel host(recorder.entry(), &block, 5);
  HostGate analog = gate(17, GATE_ANALOG);
  HostGate logical = gate(18, GATE_LOGICAL);
  ASSERT_EQ(host.compile(analog), VPI_DONE);
  ASSERT_EQ(host.compile(logical), VPI_DONE);
  EXPECT_TRUE(analog.compiled());
  EXPECT_EQ(analog.io.rtuAddress, 7);
  EXPECT_TRUE(analog.holdsFloat());
  EXPECT_FALSE(logical.holdsFloat());

  EXPECT_EQ(host.write(analog, 25.5), VPI_DONE);
  EXPECT_EQ(host.write(logical, 3.0), VPI_DONE) << "a state: on";
  ASSERT_EQ(recorder.calls.size(), 4u);
  EXPECT_EQ(recorder.calls[2].cell, (ValueCell{0x00, 0x00, 0xCC, 0x41}));
  EXPECT_EQ(recorder.calls[3].cell, (ValueCell{0x00, 0x00, 0x01, 0x00}));
  for (const auto& call : recorder.calls) {
    EXPECT_EQ(call.driverNo, 5);
    EXPECT_EQ(call.block, &block);
  }

  // A bit of a plain gate is read the way its bit gate reads it: its kind, the plain gate's key.
  ValueCell bit{};
  EXPECT_EQ(host.readBit(analog, KIND_BIT_Q, bit), VPI_DONE);
  EXPECT_EQ(recorder.calls.back().kind, KIND_BIT_Q);
  EXPECT_EQ(recorder.calls.back().key, 17);
  EXPECT_EQ(cellState(bit), 1);

  // The gate may move between calls: the cell is passed afresh each time.
  HostGate moved = std::move(logical);
  EXPECT_EQ(host.read(moved), VPI_DONE);
  EXPECT_EQ(moved.cellValue(), 1.0);
}

TEST(HostModel, AGateIdTheHostsRecordCannotCarryIsNeverCutToAnother) {
  Recorder recorder;
  HostModel host(recorder.entry());
  for (const std::int32_t id : {65536, 70000, -1}) {
    HostGate far = gate(id, GATE_ANALOG);
    EXPECT_THROW(host.compile(far), std::invalid_argument) << id;
  }
  EXPECT_TRUE(recorder.calls.empty());
  HostGate last = gate(65535, GATE_ANALOG);
  EXPECT_EQ(host.compile(last), VPI_DONE);
  EXPECT_EQ(recorder.calls.back().gateId, 65535);
}

}  // namespace
}  // namespace dedado::tools
