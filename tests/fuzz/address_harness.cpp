// The address compiler on any text the host might hand it.

#include <cstdint>
#include <cstring>
#include <string>

#include "entry/command_table.h"
#include "fresh_state.h"
#include "openbsi/scripted.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  // The first two bytes choose the gate id and type; the rest is the address text.
  if (size < 2) return 0;
  VpiState& state = test::freshInstance();
  standin::bsi::scripted()->addNode("RTU1", 7);
  standin::bsi::scripted()->addNode("R1", 9);
  standin::host::defineGate({.id = 40, .name = "plain", .address = "RTU1:AI.X.Y"});
  standin::host::defineGate({.id = 40000, .name = "far", .address = "R1:AI.X.Y"});

  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  AddressData address{};
  address.address = text.c_str();
  address.gateId = static_cast<std::uint16_t>(data[0] << 7);
  address.gateType = (data[1] & 1) != 0 ? GATE_LOGICAL : GATE_ANALOG;
  VpiRequest request{&state, VPI_ADDRESS, 1, 0, &address};
  const std::int32_t result = dispatchCommand(&request);
  if (result != VPI_DONE && result != VPI_REJECT) __builtin_trap();
  if (result == VPI_DONE && address.kind != KIND_POLL && address.kind != KIND_TIMESYNC &&
      address.kind != KIND_BLOCK &&
      (address.key < 0 || address.key >= static_cast<std::int32_t>(GATE_TABLE_SIZE))) {
    __builtin_trap();  // an accepted key must index the gate table
  }
  return 0;
}
