// The configuration file reader on any file an integrator might leave in the host's directory.

#include <cstdint>

#include "file_input.h"
#include "lifecycle/config_file.h"
#include "support/instance_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  static auto* block = new test::InstanceBlock();
  test::writeInputFile(CONFIG_FILE, data, size);
  VpiState& state = block->state();
  state.alarmsOn = 0;
  state.rbeOn = 0;
  state.rbeRate = 3000;
  readConfigFile(state);
  if (state.alarmsOn > 1 || state.rbeOn > 1) __builtin_trap();
  standin::host::clearLog();
  return 0;
}
