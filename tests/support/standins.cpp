#include "support/standins.h"

#if defined(_WIN32)
#include "outside/windows_api.h"
#include "platform/import_redirect.h"
#endif

namespace dedado::test {

#if defined(_WIN32)
namespace {
// The driver's code linked into a test program calls the system's Sleep and PeekMessageA; they are
// led to the platform stand-in through the program's own import table, once.
const standin::windows::Redirected programRedirected =
    standin::windows::redirectPlatformCalls(GetModuleHandleA(nullptr));
}  // namespace
#endif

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
