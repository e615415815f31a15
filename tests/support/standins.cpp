#include "support/standins.h"

namespace dedado::test {

std::vector<std::string> StandinTest::logTexts() {
  std::vector<std::string> texts;
  for (const auto& line : standin::host::log()) texts.push_back(line.text);
  return texts;
}

std::vector<std::uint32_t> StandinTest::pauseDurations() {
  std::vector<std::uint32_t> durations;
  for (const auto& pause : standin::clock::pauses()) durations.push_back(pause.milliseconds);
  return durations;
}

}  // namespace dedado::test
