#pragma once
// The clock behind the platform stand-in's Sleep. By default a pause is a real pause. With the
// test clock on, every pause is recorded (thread, duration, virtual time) and advances virtual
// time instead of waiting, so tests assert on the pauses a path makes and run in no real time.

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace standin::clock {

struct Pause {
  std::thread::id thread;
  std::uint32_t milliseconds;
  std::uint64_t startedAt;  // virtual milliseconds when the pause began
};

void useTestClock(bool on);
bool testClockOn();

// Virtual milliseconds since the test clock was last reset.
std::uint64_t now();

// The pause itself: real or virtual, recorded either way.
void pause(std::uint32_t milliseconds);

// Called on the pausing thread at the start of every pause with the pause's duration and its
// index among all pauses recorded since the last reset (0 for the first): a test plays the other
// side of a handshake at an exact pause. nullptr removes it.
void setPauseHook(std::function<void(std::uint32_t milliseconds, std::size_t index)> hook);

std::vector<Pause> pauses();
std::vector<Pause> pausesOf(std::thread::id thread);
void clearPauses();

// How a test waits for something another thread does (a value handed over, a thread's end):
// true once `done` holds, false when `realLimitMilliseconds` of real time pass first. Tests wait
// only through this or the stand-ins' own waits, never by spinning or sleeping, so that the clock
// knows the waiting thread is idle.
bool waitFor(const std::function<bool()>& done, std::uint32_t realLimitMilliseconds = 10000);

// Back to real time, virtual time 0, no pauses recorded.
void reset();

}  // namespace standin::clock
