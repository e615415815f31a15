/*
 * Checks on Windows that, once the receive thread has ended, the module's file name no longer
 * finds a loaded module in this process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "outside/windows_api.h"
#include "unloaded_module_check.h"

namespace dedado::test {

void expectModuleGoneWithItsThread(const char* modulePath) {
  // Only the file name is passed, which GetModuleHandleA matches against the modules already
  // loaded.
  const std::string name = std::filesystem::path(modulePath).filename().string();
  EXPECT_EQ(GetModuleHandleA(name.c_str()), nullptr)
      << "the module stays loaded after its thread has ended";
}

}  // namespace dedado::test
