#pragma once
// The driver's code linked into a test program pauses and drains window messages through Sleep and
// PeekMessageA. Here the program's own links already lead them to the platform stand-in; on
// Windows they are the system's, and the program's import entries for them are pointed at the
// stand-in (program_platform_calls_posix.cpp, _win32.cpp).

namespace dedado::test {

void leadProgramPlatformCallsToStandin();

}  // namespace dedado::test
