// The configuration file reader on any file an integrator might leave in the host's directory.

#include <cstdint>
#include <cstdio>

#include "lifecycle/config_file.h"
#include "support/fresh_directory.h"
#include "support/instance_block.h"
#include "support/standins.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  static test::FreshDirectory* directory = [] {
    test::resetStandins();
    return new test::FreshDirectory();
  }();
  static test::InstanceBlock* block = new test::InstanceBlock();
  (void)directory;

  if (std::FILE* file = std::fopen(CONFIG_FILE, "wb")) {
    if (size != 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  VpiState& state = block->state();
  state.alarmsOn = 0;
  state.rbeOn = 0;
  state.rbeRate = 3000;
  readConfigFile(state);
  if (state.alarmsOn > 1 || state.rbeOn > 1) __builtin_trap();
  standin::host::clearLog();
  return 0;
}
