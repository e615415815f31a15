// The configuration file's decoder on any bytes an integrator might leave in "dedADO.int", fed
// in two chunks that split the input anywhere.

#include <cstdint>
#include <span>

#include "fresh_state.h"
#include "lifecycle/config_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  test::resetStandins();
  const std::span<const std::uint8_t> bytes(data, size);
  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  ConfigSettings settings{.alarmsOn = 0, .rbeOn = 0, .rbeRate = 3000};
  ConfigLineSplitter splitter;
  ConfigExaminer examiner(settings);
  splitter.feed(bytes.first(split), examiner);
  splitter.feed(bytes.subspan(split), examiner);
  splitter.finish(examiner);
  if (settings.alarmsOn > 1 || settings.rbeOn > 1) __builtin_trap();
  return 0;
}
