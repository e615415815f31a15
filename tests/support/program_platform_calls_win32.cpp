#include "outside/windows_api.h"
#include "platform/import_redirect.h"
#include "support/program_platform_calls.h"

namespace dedado::test {

// The program's import entries for the system's Sleep and PeekMessageA, led to the platform
// stand-in; done once, whoever asks again.
void leadProgramPlatformCallsToStandin() {
  static const standin::windows::Redirected programRedirected =
      standin::windows::redirectPlatformCalls(GetModuleHandleA(nullptr));
  (void)programRedirected;
}

}  // namespace dedado::test
