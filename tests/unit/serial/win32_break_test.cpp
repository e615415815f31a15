// The Windows line's break: the break is set, held for the pause asked for, then cleared, on the
// port's own handle. A pseudo-terminal under Wine carries no break to see, so the program's own
// import entries for SetCommBreak and ClearCommBreak lead to recorders while the test looks, and
// the pause is the test clock's.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "outside/windows_api.h"
#include "platform/import_redirect.h"
#include "serial/serial_line.h"
#include "support/standins.h"

namespace dedado {
namespace {

struct BreakCall {
  std::string call;
  HANDLE port;
  std::uint64_t at;  // virtual milliseconds
};

std::mutex callsMutex;
std::vector<BreakCall> calls;

void record(const char* call, HANDLE port) {
  std::lock_guard lock(callsMutex);
  calls.push_back({call, port, standin::clock::now()});
}

BOOL WINAPI recordSetBreak(HANDLE port) {
  record("SetCommBreak", port);
  return TRUE;
}

BOOL WINAPI recordClearBreak(HANDLE port) {
  record("ClearCommBreak", port);
  return TRUE;
}

class Win32Break : public test::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    calls.clear();
    setBreak_ = standin::windows::redirectImport(self_, "KERNEL32.dll", "SetCommBreak",
                                                 reinterpret_cast<void*>(&recordSetBreak));
    clearBreak_ = standin::windows::redirectImport(self_, "KERNEL32.dll", "ClearCommBreak",
                                                   reinterpret_cast<void*>(&recordClearBreak));
  }
  void TearDown() override {
    if (setBreak_ != nullptr) {
      standin::windows::redirectImport(self_, "KERNEL32.dll", "SetCommBreak", setBreak_);
    }
    if (clearBreak_ != nullptr) {
      standin::windows::redirectImport(self_, "KERNEL32.dll", "ClearCommBreak", clearBreak_);
    }
    StandinTest::TearDown();
  }

  void* self_ = GetModuleHandleA(nullptr);
  void* setBreak_ = nullptr;
  void* clearBreak_ = nullptr;
};

TEST_F(Win32Break, SetsTheBreakHoldsItForThePauseAndClearsIt) {
  ASSERT_NE(setBreak_, nullptr) << "the program imports no SetCommBreak";
  ASSERT_NE(clearBreak_, nullptr) << "the program imports no ClearCommBreak";
  const auto port = static_cast<PortHandle>(0x1234);
  for (const std::uint32_t milliseconds : {250u, 0u}) {
    SCOPED_TRACE(milliseconds);
    calls.clear();
    standin::clock::clearPauses();
    const std::uint64_t start = standin::clock::now();
    EXPECT_EQ(systemLine().ComBreak(milliseconds, port), COM_DONE);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, "SetCommBreak");
    EXPECT_EQ(calls[1].call, "ClearCommBreak");
    for (const auto& c : calls) EXPECT_EQ(c.port, reinterpret_cast<HANDLE>(port)) << c.call;
    EXPECT_EQ(calls[0].at, start);
    EXPECT_EQ(calls[1].at, start + milliseconds) << "the break is held for the pause";
    EXPECT_EQ(pauseDurations(), std::vector<std::uint32_t>{milliseconds});
  }
}

}  // namespace
}  // namespace dedado
