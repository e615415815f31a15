// Sleep and PeekMessageA as the module calls them on machines without Windows.

#include <mutex>

#include "outside/platform.h"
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

std::vector<PeekCall> peekCalls() {
  std::lock_guard lock(peekMutex);
  return peekLog();
}

void reset() {
  std::lock_guard lock(peekMutex);
  peekLog().clear();
}
}  // namespace standin::windows

extern "C" void Sleep(std::uint32_t milliseconds) {
  standin::clock::pause(milliseconds);
}

extern "C" std::int32_t PeekMessageA(void* /*msg*/, void* /*window*/, std::uint32_t first,
                                     std::uint32_t last, std::uint32_t remove) {
  std::lock_guard lock(standin::windows::peekMutex);
  standin::windows::peekLog().push_back({std::this_thread::get_id(), first, last, remove});
  return 0;  // no window message is ever pending here
}
