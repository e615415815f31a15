#pragma once
// A started-looking instance block and the host's GateIoData, for the read and write commands,
// called through the host model straight into the driver's command table.

#include <cstdint>
#include <string>
#include <vector>

#include "entry/command_table.h"
#include "host/host_model.h"
#include "state/tables.h"
#include "state/write_handshake.h"
#include "support/bytes.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado::test {

class GateIoTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    resetTables(state());
    state().clientId = 4;
    state().driverNo = 2;
    state().netFileVersion = 0x33;
    resetWriteHandshake(state());
  }

  VpiState& state() { return block_.state(); }
  GateSlot& gate(std::size_t id) { return state().gates[id]; }

  GateIoData io(std::int32_t kind, std::int32_t key, const char* address = "RTU1:AI.VAL.X",
                std::int32_t gateType = GATE_ANALOG, std::int32_t rtuAddress = 7) {
    GateIoData data{};
    data.address = address;
    data.kind = kind;
    data.key = key;
    data.gateType = gateType;
    data.rtuAddress = rtuAddress;
    data.value = cell_.data();
    return data;
  }

  std::int32_t run(std::int32_t command, GateIoData& data) { return host_.call(command, &data); }
  std::int32_t read(GateIoData data) { return run(VPI_READ, data); }
  std::int32_t write(GateIoData data) { return run(VPI_WRITE, data); }

  void setCellFloat(float value) { tools::setCellFloat(cell_, value); }
  void setCellState(std::uint16_t on) { tools::setCellState(cell_, on); }

  static std::vector<standin::bsi::SentMessage> sent() { return standin::bsi::sent(); }

  // Plays the receive thread's part of a write: at pause `atPause` of the write's wait, post the
  // outcome for the gate (as the receive thread does, only if the write awaits it).
  void answerWriteAt(std::size_t atPause, std::uint16_t gateId, std::uint32_t outcome) {
    standin::clock::setPauseHook(
        [this, atPause, gateId, outcome](std::uint32_t, std::size_t index) {
          if (index == atPause) postWriteOutcome(state(), gateId, outcome);
        });
  }

  InstanceBlock block_;
  tools::HostModel host_{[](VpiRequest& request) { return dispatchCommand(&request); },
                         block_.raw(), 2};
  tools::ValueCell cell_{};
};

}  // namespace dedado::test
