#include "support/standin_reset.h"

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

}  // namespace dedado::test
