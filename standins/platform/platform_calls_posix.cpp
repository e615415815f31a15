// Sleep and PeekMessageA as the module calls them on machines without Windows: the pause on the
// test clock, and a window-message drain that records the call and finds nothing.

#include "outside/platform.h"
#include "platform/test_clock.h"
#include "platform/window_messages.h"

extern "C" void Sleep(std::uint32_t milliseconds) {
  standin::clock::pause(milliseconds);
}

extern "C" std::int32_t PeekMessageA(void* /*msg*/, void* /*window*/, std::uint32_t first,
                                     std::uint32_t last, std::uint32_t remove) {
  standin::windows::recordPeek(first, last, remove);
  return 0;  // no window message is ever pending here
}
