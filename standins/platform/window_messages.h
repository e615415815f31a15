#pragma once
// The window-message drain is a no-op here; the stand-in counts the calls so that tests can see
// which receive results are followed by one.

#include <cstdint>
#include <thread>
#include <vector>

namespace standin::windows {

struct PeekCall {
  std::thread::id thread;
  std::uint32_t first;
  std::uint32_t last;
  std::uint32_t remove;
};

// Records one drain call, as the stand-in's PeekMessageA does.
void recordPeek(std::uint32_t first, std::uint32_t last, std::uint32_t remove);
std::vector<PeekCall> peekCalls();
void reset();

}  // namespace standin::windows
