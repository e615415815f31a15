#pragma once
// The clock behind the platform stand-in's Sleep. By default a pause is a real pause. With the
// test clock on, every pause is recorded (thread, duration, virtual time) and advances virtual
// time instead of waiting, so tests assert on the pauses a path makes and run in no real time.

#include <cstdint>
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

std::vector<Pause> pauses();
std::vector<Pause> pausesOf(std::thread::id thread);
void clearPauses();

// Back to real time, virtual time 0, no pauses recorded.
void reset();

}  // namespace standin::clock
