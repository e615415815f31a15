#pragma once
// A reset instance block and the stand-ins, with helpers that put a received message in place
// the way BSIReceiveData leaves it.

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "openbsi/scripted.h"
#include "receive/receive_thread.h"
#include "state/tables.h"
#include "support/bytes.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado::test {

class ReceiveTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    resetTables(state());
    state().clientId = 4;
    state().driverNo = 9;
  }

  VpiState& state() { return block_.state(); }
  GateSlot& gate(std::size_t id) { return state().gates[id]; }

  // Binds gates to an RTU, each with a name the host knows, and the MSD they learnt under
  // database version `dbVersion`.
  void bindGates(std::uint16_t rtuAddress, std::initializer_list<std::uint16_t> ids,
                 std::uint16_t msd = 0, std::uint16_t dbVersion = 0) {
    for (auto id : ids) {
      gate(id).rtuAddress = rtuAddress;
      gate(id).msd = msd;
      gate(id).dbVersion = dbVersion;
      standin::host::defineGate({id, "G" + std::to_string(id), "", 3, 1.0, 0.0});
    }
  }

  // The header and body of a received message, as OpenBSI fills them.
  void receive(std::uint16_t msgType, std::uint16_t msgId, const std::vector<std::uint8_t>& body,
               std::uint16_t rtuAddress = 7) {
    const auto header = standin::bsi::receivedHeader(msgType, msgId, rtuAddress);
    std::memcpy(state().rxHeader, header.data(), header.size());
    clearReceiveBuffer(state());
    if (!body.empty()) {
      std::memcpy(state().rxData, body.data(), std::min(body.size(), sizeof state().rxData));
    }
  }

  static std::vector<std::int32_t> putGateIds() {
    std::vector<std::int32_t> ids;
    for (const auto& put : standin::host::putValues()) ids.push_back(put.gateId);
    return ids;
  }

  static std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

  InstanceBlock block_;
};

}  // namespace dedado::test
