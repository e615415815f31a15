// The test programs' main on Windows. It ends the process at once after the results are written:
// under Wine, a program that has loaded and unloaded the module several times sometimes hangs in
// the system's process exit after every test has passed (its cause is not yet isolated), and a
// hang there would fail a run whose tests all held.

#include <gtest/gtest.h>

#include <cstdio>

#include "outside/windows_api.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
