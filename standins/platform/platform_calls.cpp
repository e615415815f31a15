// The window-message log. Sleep and PeekMessageA as the module calls them: on machines without
// Windows in platform_calls_posix.cpp, on Windows see import_redirect_win32.cpp.

#include <mutex>

#include "platform/call_details.h"
#include "platform/test_clock.h"
#include "platform/window_messages.h"

namespace standin::windows {
namespace {
std::mutex peekMutex;
std::vector<PeekCall>& peekLog() {
  static std::vector<PeekCall> log;
  return log;
}
}  // namespace

void recordPeek(std::uint32_t first, std::uint32_t last, std::uint32_t remove) {
  if (!keepsCallDetails()) return;
  std::lock_guard lock(peekMutex);
  peekLog().push_back({std::this_thread::get_id(), first, last, remove});
}

std::vector<PeekCall> peekCalls() {
  std::lock_guard lock(peekMutex);
  return peekLog();
}

void reset() {
  std::lock_guard lock(peekMutex);
  peekLog().clear();
}
}  // namespace standin::windows
