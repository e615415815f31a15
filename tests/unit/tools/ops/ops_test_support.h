#pragma once
// What the operator tools' tests share: a tool run into strings, files in the current directory,
// and a gate slot bound as the driver would have saved it.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "state/vpi_state.h"

namespace dedado::tools::ops_test {

struct Ran {
  int code;
  std::string out;
  std::string errors;
};

// Runs `tool(out, errors)` and keeps its exit code and both streams.
template <typename Tool>
Ran run(Tool tool) {
  std::ostringstream out;
  std::ostringstream errors;
  const int code = tool(out, errors);
  return {code, out.str(), errors.str()};
}

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Binds slot `id` to `rtu` with an MSD learnt under `version` and a value from the RTU.
inline void bind(VpiState& state, std::uint32_t id, std::uint16_t rtu, std::uint16_t msd,
                 std::uint16_t version, std::uint8_t flags = FLAG_HAS_VALUE,
                 std::uint32_t value = 0x43CE4000) {
  GateSlot& gate = state.gates[id];
  gate.rtuAddress = rtu;
  gate.msd = msd;
  gate.dbVersion = version;
  gate.status = GATE_OK;
  gate.flags = flags;
  gate.value = value;
}

}  // namespace dedado::tools::ops_test
