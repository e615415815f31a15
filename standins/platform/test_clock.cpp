#include "platform/test_clock.h"

#include <chrono>
#include <mutex>

namespace standin::clock {

namespace {

struct ClockState {
  std::mutex mutex;
  bool testClock = false;
  std::uint64_t virtualNow = 0;
  std::vector<Pause> pauses;
  std::size_t pauseCount = 0;
  std::function<void(std::uint32_t, std::size_t)> hook;
};

ClockState& clockState() {
  static ClockState state;
  return state;
}

}  // namespace

void useTestClock(bool on) {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  state.testClock = on;
}

bool testClockOn() {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  return state.testClock;
}

std::uint64_t now() {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  return state.virtualNow;
}

void pause(std::uint32_t milliseconds) {
  auto& state = clockState();
  bool real = false;
  std::function<void(std::uint32_t, std::size_t)> hook;
  std::size_t index = 0;
  {
    std::lock_guard lock(state.mutex);
    hook = state.hook;
    index = state.pauseCount++;
  }
  if (hook) hook(milliseconds, index);
  {
    std::lock_guard lock(state.mutex);
    state.pauses.push_back({std::this_thread::get_id(), milliseconds, state.virtualNow});
    if (state.testClock) {
      state.virtualNow += milliseconds;
    } else {
      real = true;
    }
  }
  if (real) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<Pause> pauses() {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  return state.pauses;
}

std::vector<Pause> pausesOf(std::thread::id thread) {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  std::vector<Pause> result;
  for (const auto& p : state.pauses) {
    if (p.thread == thread) result.push_back(p);
  }
  return result;
}

bool waitFor(const std::function<bool()>& done, std::uint32_t realLimitMilliseconds) {
  const auto limit =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(realLimitMilliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void setPauseHook(std::function<void(std::uint32_t, std::size_t)> hook) {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  state.hook = std::move(hook);
}

void clearPauses() {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  state.pauses.clear();
}

void reset() {
  auto& state = clockState();
  std::lock_guard lock(state.mutex);
  state.testClock = false;
  state.virtualNow = 0;
  state.pauses.clear();
  state.pauseCount = 0;
  state.hook = nullptr;
}

}  // namespace standin::clock
