#include "support/program_platform_calls.h"

namespace dedado::test {

// The program links the platform stand-in, whose Sleep and PeekMessageA the driver's calls bind
// to: nothing to lead.
void leadProgramPlatformCallsToStandin() {}

}  // namespace dedado::test
