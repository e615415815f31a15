// The module's thread start on Windows, which takes any stack size, rounding it up: a thread start
// that fails is still reported. The program's import entry for the C runtime's _beginthreadex
// leads to a start that fails, for the one call.

#include <gtest/gtest.h>

#include <cstdint>

#include "outside/windows_api.h"
#include "platform/import_redirect.h"
#include "platform/thread_start.h"

namespace dedado {
namespace {

void doNothing(void*) {}

std::uintptr_t __cdecl failingThreadStart(void*, unsigned, unsigned(__stdcall*)(void*), void*,
                                          unsigned, unsigned*) {
  return 0;  // the C runtime's one failure value
}

TEST(ThreadStart, ReportsAFailedStart) {
  void* const self = GetModuleHandleA(nullptr);
  void* const system = standin::windows::redirectImport(
      self, "msvcrt.dll", "_beginthreadex", reinterpret_cast<void*>(&failingThreadStart));
  ASSERT_NE(system, nullptr);
  const bool started = platform::startThread<doNothing>(nullptr, 32768);
  standin::windows::redirectImport(self, "msvcrt.dll", "_beginthreadex", system);
  EXPECT_FALSE(started);
}

}  // namespace
}  // namespace dedado
