#pragma once
// The built module as a host runs it, for end-to-end tests: loaded the way a host loads it (dlopen,
// VpiMain), started in a fresh directory of its own on the test clock, its gates defined in the
// host runtime stand-in and compiled, read and written through the host model.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host_model.h"
#include "host/host_runtime.h"
#include "host/module_loader.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

namespace dedado::test {

struct GateSpec {
  std::int32_t id;
  const char* address;
  std::int32_t type;
};

class ModuleHostTest : public StandinTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Defines the gates in the host runtime (named "G" and the id) and in the host model.
  void defineGates(const std::vector<GateSpec>& gates);
  // VPI_START (with its receive thread announced to the test clock), then every defined gate
  // compiled in the order defined; each must be accepted.
  void startAndCompile();
  // A new instance block, as for a restart in the same directory.
  void freshBlock();

  bool running();
  // The host's wait reports 0: the receive thread unregisters, removes the client and ends.
  void stopInstance();

  std::int32_t read(std::int32_t gate) { return host_.read(gates_.at(gate)); }
  std::int32_t writeFloat(std::int32_t gate, float value) {
    return host_.writeFloat(gates_.at(gate), value);
  }
  std::int32_t writeState(std::int32_t gate, std::uint16_t state) {
    return host_.writeState(gates_.at(gate), state);
  }
  float cellFloat(std::int32_t gate) { return tools::cellFloat(gates_.at(gate).cell); }
  std::uint16_t cellState(std::int32_t gate) { return tools::cellState(gates_.at(gate).cell); }

  // The values handed to the host for a gate, in order.
  static std::vector<standin::host::PutValue> putsOf(std::int32_t gate);
  static std::vector<double> valuesOf(std::int32_t gate);
  // Waits until the host has been handed a value of `gate` beyond the `seen` it had before.
  static bool valueArrives(std::int32_t gate, std::size_t seen);
  // Reads the gate once and waits for the value that the read asks for.
  void readAndSettle(std::int32_t gate);

  // The data of the last request sent for this gate (by its id, with or without the bit of a read
  // by name), or nothing.
  static std::vector<std::uint8_t> lastRequestTo(std::uint16_t gateId);
  // Log lines written since line `from`.
  static std::vector<std::string> logSince(std::size_t from);

  // Lets virtual time run to `until`, or for `milliseconds`, with the test's thread idle.
  static void idleUntil(std::uint64_t until);
  static void idle(std::uint64_t milliseconds);

  tools::Module module_{DEDADO_MODULE_PATH};
  FreshDirectory directory_;
  std::unique_ptr<InstanceBlock> block_ = std::make_unique<InstanceBlock>();
  tools::HostModel host_ = tools::HostModel::of(module_, block_->raw());
  std::map<std::int32_t, tools::HostGate> gates_;
  std::vector<std::int32_t> order_;
};

}  // namespace dedado::test
