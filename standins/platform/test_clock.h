#pragma once
// The clock behind the platform stand-in's Sleep. By default a pause is a real pause. With the
// test clock on, the clock is a discrete-event clock:
//
// - A thread enrols the first time it pauses or waits on the clock, and leaves when it ends.
// - One enrolled thread runs at a time (it holds the baton); the others are blocked in `pause`,
//   in `waitFor`, or in a stand-in's own clock-aware wait.
// - Virtual time jumps to the earliest deadline (a pause's end, or a `wakeAt` deadline that the
//   simulated network sets for its own events) only when every enrolled thread is blocked and
//   none can go on at the current instant.
// - Threads that can go on at the same instant go one by one, in the order (deadline, enrolment
//   order), the next only after the previous blocks again. So the same scenario gives the same
//   trace of pauses and messages every time, however loaded the machine is.
// - If no enrolled thread can make progress for several seconds of real time, the process aborts
//   with a report of the threads and their states instead of hanging. A baton holder that keeps
//   using processor time is busy, however long it takes, not stalled.
//
// Every pause is recorded (thread, duration, virtual time), with the test clock on or off.
//
// A thread that holds the baton and blocks in a way the clock cannot see (joining a thread that
// still pauses, waiting on a lock another enrolled thread holds) stops every other enrolled
// thread: wait for a thread's end with `waitFor` before joining it.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace standin::clock {

struct Pause {
  std::thread::id thread;
  std::uint32_t milliseconds;
  std::uint64_t startedAt;      // virtual milliseconds when the pause began
  std::size_t threadOrder = 0;  // the thread's enrolment order on the test clock (1, 2 ...)
};

void useTestClock(bool on);
bool testClockOn();

// Virtual milliseconds since the test clock was last reset; with the test clock off, the real
// milliseconds since then.
std::uint64_t now();

// When a stand-in recorded something, and in which order among everything the stand-ins recorded
// since the last reset, whichever thread recorded it: records of the host runtime, OpenBSI and the
// simulated network merge into one true order by `sequence`, their `at` never decreasing along it.
struct Stamp {
  std::uint64_t at = 0;  // as `now`
  std::uint64_t sequence = 0;
};
Stamp stamp();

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
// true once `done` holds, false when `realLimitMilliseconds` of real time pass first. On the test
// clock the waiting thread counts as blocked; `done` is tested again whenever virtual time moves
// or another enrolled thread blocks after running. Tests wait only through this or the
// stand-ins' own waits, never by spinning or sleeping.
bool waitFor(const std::function<bool()>& done, std::uint32_t realLimitMilliseconds = 10000);

// Puts the calling thread on the test clock now, holding the baton; a thread otherwise enrols at
// its first pause or wait. A test thread that starts threads on the clock enrols first, so that
// the enrolment order (which breaks ties between equal deadlines) is fixed.
void enrolThisThread();

// Announces `count` threads that are about to start (the driver's receive thread, started inside
// VPI_START): once the process has more threads than when this was called, virtual time does not
// advance until that many new threads have enrolled. Call it before the call that starts them.
void expectThreads(std::size_t count);
// How many of the announced threads have not enrolled yet. A thread runs unseen by the clock until
// it enrols (at its first pause or wait): a caller that waits for this to reach 0 knows that what
// the new thread did before its first pause has been done.
std::size_t expectedThreads();

// A deadline of the simulated world (a reply's latency, an RBE period, a scenario event): virtual
// time stops there, so that whoever waits sees the event at its own instant. No effect on real
// time.
void wakeAt(std::uint64_t virtualMilliseconds);

// The enrolled threads as the clock sees them, for diagnostics: one line per thread.
std::vector<std::string> describeThreads();
// How many threads are on the clock: a thread leaves it only when it ends, so a test waits for a
// thread's end by waiting for this count to drop.
std::size_t enrolledThreads();

// How long, in real milliseconds, the clock tolerates a state in which no enrolled thread can go
// on before it aborts the process with a report (5000 by default; a holder that uses processor
// time in the meantime renews it).
void setStallLimit(std::uint32_t realMilliseconds);

// Back to real time, virtual time 0, no pauses recorded, no thread enrolled.
void reset();

}  // namespace standin::clock
