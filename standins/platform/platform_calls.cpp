// The window-message log, and Sleep and PeekMessageA as the module calls them on machines without
// Windows (on Windows, see import_redirect_win32.cpp).

#include <mutex>

#include "platform/call_details.h"
#include "platform/test_clock.h"
#include "platform/window_messages.h"

#if !defined(_WIN32)
#include "outside/platform.h"
#endif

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

#if !defined(_WIN32)
extern "C" void Sleep(std::uint32_t milliseconds) {
  standin::clock::pause(milliseconds);
}

extern "C" std::int32_t PeekMessageA(void* /*msg*/, void* /*window*/, std::uint32_t first,
                                     std::uint32_t last, std::uint32_t remove) {
  standin::windows::recordPeek(first, last, remove);
  return 0;  // no window message is ever pending here
}
#endif
