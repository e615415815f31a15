#include "support/standins.h"

#include "support/program_platform_calls.h"

namespace dedado::test {

namespace {
// Once, as the program starts: before any test, the driver's code linked into the program pauses
// on the test clock.
[[maybe_unused]] const bool programPlatformCallsLed = (leadProgramPlatformCallsToStandin(), true);
}  // namespace

void resetStandins() {
  standin::host::reset();
  standin::bsi::reset();
  standin::clock::reset();
  standin::clock::useTestClock(true);
  standin::windows::reset();
}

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
