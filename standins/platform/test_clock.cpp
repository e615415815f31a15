#include "platform/test_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/call_details.h"
#include "platform/process_threads.h"

namespace standin::clock {

namespace {

using RealClock = std::chrono::steady_clock;

// How often a blocked thread looks up from its wait: to let waiters see changes made by threads
// the clock does not know, to end waits whose real limit passed, and to notice a stall.
constexpr auto TICK = std::chrono::milliseconds(2);

enum class Blocked {
  No,         // running: it holds the baton
  Arriving,   // enrolling: waits for the baton before it does anything the trace records
  Pausing,    // in `pause`, until virtual time reaches `deadline`
  Predicate,  // in `waitFor`, until its predicate holds or its real limit passes
};

const char* blockedName(Blocked how) {
  switch (how) {
    case Blocked::No:
      return "running";
    case Blocked::Arriving:
      return "arriving";
    case Blocked::Pausing:
      return "pausing";
    case Blocked::Predicate:
      return "waiting";
  }
  return "?";
}

struct Entry {
  std::thread::id id;
  std::unique_ptr<ThreadWatch> watch;  // tells when the thread has ended, and its processor time
  // The thread's processor time when the clock last looked at it as a holder without progress.
  std::optional<std::chrono::nanoseconds> cpuAtLook;
  std::size_t order = 0;
  std::string name;
  Blocked how = Blocked::Arriving;
  std::uint64_t deadline = 0;
  std::uint64_t checkedEpoch = 0;
  RealClock::time_point realLimit{};
  std::condition_variable wake;
};

struct ClockState {
  std::mutex mutex;
  bool testClock = false;
  std::uint64_t virtualNow = 0;
  RealClock::time_point realStart = RealClock::now();
  std::vector<Pause> pauses;
  std::size_t pauseCount = 0;
  std::uint64_t stamps = 0;
  std::function<void(std::uint32_t, std::size_t)> hook;

  // Bumped by reset and by switching the clock, so that threads of an earlier generation let go.
  std::uint64_t generation = 1;
  std::vector<std::shared_ptr<Entry>> entries;
  // Entries of an earlier generation whose threads may still be inside a clock call: kept until
  // their threads have ended.
  std::vector<std::shared_ptr<Entry>> retired;
  Entry* holder = nullptr;
  std::size_t nextOrder = 1;
  std::size_t expected = 0;
  std::set<long> tasksAtExpectation;  // threads that existed when the expectation was made
  // Bumped whenever something a waiter's predicate may depend on could have changed.
  std::uint64_t epoch = 1;
  std::multiset<std::uint64_t> wakes;
  RealClock::time_point lastProgress = RealClock::now();
  RealClock::time_point lastRecheck = RealClock::now();
  std::chrono::milliseconds stallLimit{5000};
};

// Never destroyed: threads may still use the clock while the process exits.
ClockState& clockState() {
  static auto* state = new ClockState;
  return *state;
}

std::string describe(const ClockState& s, const Entry& e) {
  char line[160];
  std::snprintf(line, sizeof line, "thread %zu (%s): %s", e.order, e.name.c_str(),
                blockedName(e.how));
  std::string text = line;
  if (e.how == Blocked::Pausing) {
    std::snprintf(line, sizeof line, " until %llu ms", static_cast<unsigned long long>(e.deadline));
    text += line;
  }
  if (s.holder == &e) text += " [holds the baton]";
  return text;
}

[[noreturn]] void abortStalled(ClockState& s) {
  std::fprintf(stderr,
               "test clock: no enrolled thread has made progress for %lld ms of real time "
               "(virtual time %llu ms, %zu thread(s) still expected)\n",
               static_cast<long long>(s.stallLimit.count()),
               static_cast<unsigned long long>(s.virtualNow), s.expected);
  for (const auto& e : s.entries) std::fprintf(stderr, "  %s\n", describe(s, *e).c_str());
  std::fflush(stderr);
  std::abort();
}

// An announced thread cannot be seen until it enrols; the process's task list shows once it has
// started, and from then on time waits for it.
bool expectationBlocksTime(ClockState& s) {
  if (s.expected == 0) return false;
  return std::ranges::any_of(liveThreads(),
                             [&](long task) { return !s.tasksAtExpectation.contains(task); });
}

// Hands the baton to the next thread that can go on, advancing virtual time when none can at the
// current instant. Called with the lock held whenever the baton is free.
void dispatch(ClockState& s) {
  if (!s.testClock || s.holder != nullptr) return;
  for (;;) {
    const auto realNow = RealClock::now();
    Entry* best = nullptr;
    std::uint64_t bestKey = 0;
    for (const auto& e : s.entries) {
      bool ready = false;
      std::uint64_t key = s.virtualNow;
      switch (e->how) {
        case Blocked::Arriving:
          ready = true;
          break;
        case Blocked::Pausing:
          ready = e->deadline <= s.virtualNow;
          key = e->deadline;
          break;
        case Blocked::Predicate:
          ready = e->checkedEpoch < s.epoch || realNow >= e->realLimit;
          break;
        case Blocked::No:
          break;
      }
      if (ready && (best == nullptr || key < bestKey)) {
        best = e.get();
        bestKey = key;
      }
    }
    if (best != nullptr) {
      s.holder = best;
      best->wake.notify_one();
      return;
    }
    if (expectationBlocksTime(s)) return;
    std::optional<std::uint64_t> next;
    for (const auto& e : s.entries) {
      if (e->how == Blocked::Pausing && (!next || e->deadline < *next)) next = e->deadline;
    }
    while (!s.wakes.empty() && *s.wakes.begin() <= s.virtualNow) s.wakes.erase(s.wakes.begin());
    if (!s.wakes.empty() && (!next || *s.wakes.begin() < *next)) next = *s.wakes.begin();
    if (!next) return;  // nothing can happen until a thread the clock does not know acts
    s.virtualNow = *next;
    ++s.epoch;
    s.lastProgress = realNow;
  }
}

// A thread leaves the clock when it ends, and its watch says when that is. Only the holder can end
// unseen: every other enrolled thread is blocked on the clock. The waiters look at the holder's
// watch at every tick, so a thread's end hands the baton on within a tick.
bool holderEnded(ClockState& s, RealClock::time_point realNow) {
  if (s.holder == nullptr || !s.holder->watch->ended()) return false;
  const Entry* ended = s.holder;
  std::erase_if(s.entries, [ended](const auto& e) { return e.get() == ended; });
  s.holder = nullptr;
  ++s.epoch;
  s.lastProgress = realNow;
  dispatch(s);
  return true;
}

// A holder that has used processor time since the clock last looked is busy, not stalled:
// compiling 32768 gates under a sanitizer on a loaded machine takes longer than the stall limit.
// The clock looks again a stall limit later. A holder blocked where the clock cannot see (a lock,
// a join) uses none, and a holder the clock looks at for the first time gets one more limit.
constexpr auto BUSY_CPU = std::chrono::milliseconds(10);

bool holderWorking(ClockState& s, RealClock::time_point realNow) {
  if (s.holder == nullptr) return false;
  const auto used = s.holder->watch->cpuTime();
  if (!used) return false;
  const bool working = !s.holder->cpuAtLook || *used - *s.holder->cpuAtLook >= BUSY_CPU;
  s.holder->cpuAtLook = used;
  if (working) s.lastProgress = realNow;
  return working;
}

// A blocked thread looking up from its wait with the baton free or held elsewhere.
void tick(ClockState& s) {
  const auto realNow = RealClock::now();
  if (holderEnded(s, realNow)) return;
  if (s.holder == nullptr) {
    dispatch(s);
    if (s.holder != nullptr) return;
    // Stalled: let waiters look again, in case a thread the clock does not know changed what
    // they wait for. Never while a thread is expected, so that the trace stays the same.
    if (s.expected == 0 && realNow - s.lastRecheck >= TICK) {
      s.lastRecheck = realNow;
      ++s.epoch;
      dispatch(s);
      if (s.holder != nullptr) return;
    }
    // A waiter whose real limit has not passed yet will end by itself.
    for (const auto& e : s.entries) {
      if (e->how == Blocked::Predicate && realNow < e->realLimit) return;
    }
  }
  if (realNow - s.lastProgress > s.stallLimit && !holderWorking(s, realNow)) abortStalled(s);
}

// Gives up the baton (if held) and blocks until it comes back. `ran`: the thread did something
// since it last took the baton, which waiters may want to see.
void waitForBaton(ClockState& s, std::unique_lock<std::mutex>& lock, Entry& me, bool ran,
                  std::uint64_t generation) {
  if (s.holder == &me) {
    s.holder = nullptr;
    if (ran) ++s.epoch;
  }
  if (me.how == Blocked::Predicate) me.checkedEpoch = s.epoch;
  dispatch(s);
  while (s.holder != &me && s.generation == generation && s.testClock) {
    me.wake.wait_for(lock, TICK);
    if (s.generation != generation || !s.testClock) break;
    if (s.holder != &me) tick(s);
  }
  me.how = Blocked::No;
  s.lastProgress = RealClock::now();
}

// Each thread's place on the clock: its entry, while the entry belongs to the clock's present
// generation. Plain data without a destructor, on purpose: with mingw-w64's emulated thread-local
// storage the storage of a thread_local object is freed at the thread's end before its destructor
// runs, so a destructor here would write into freed memory (and a fault inside it, swallowed by
// the system's loader, would leave the clock's lock held by a thread that no longer exists). The
// clock learns of a thread's end from the thread's watch instead.
struct Membership {
  std::uint64_t generation = 0;
  Entry* entry = nullptr;
};

thread_local Membership membership;

// The calling thread's entry, enrolling it first if needed; on return the thread holds the baton.
Entry& enrol(ClockState& s, std::unique_lock<std::mutex>& lock) {
  // An entry of the present generation is removed only once its thread has ended.
  if (membership.entry != nullptr && membership.generation == s.generation) {
    return *membership.entry;
  }
  auto entry = std::make_shared<Entry>();
  entry->id = std::this_thread::get_id();
  entry->order = s.nextOrder++;
  entry->name = threadName();
  entry->watch = watchThisThread();
  entry->how = Blocked::Arriving;
  s.entries.push_back(entry);
  membership.generation = s.generation;
  membership.entry = entry.get();
  if (s.expected > 0 && !s.tasksAtExpectation.contains(ownThread())) --s.expected;
  ++s.epoch;
  s.lastProgress = RealClock::now();
  waitForBaton(s, lock, *entry, false, s.generation);
  return *entry;
}

void releaseEveryone(ClockState& s) {
  ++s.generation;
  for (const auto& e : s.entries) e->wake.notify_all();
  std::erase_if(s.retired, [](const auto& e) { return e->watch->ended(); });
  s.retired.insert(s.retired.end(), s.entries.begin(), s.entries.end());
  s.entries.clear();
  s.holder = nullptr;
  s.nextOrder = 1;
  s.expected = 0;
  s.wakes.clear();
}

}  // namespace

void useTestClock(bool on) {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  if (s.testClock == on) return;
  s.testClock = on;
  releaseEveryone(s);
}

bool testClockOn() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  return s.testClock;
}

std::uint64_t now() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  if (s.testClock) return s.virtualNow;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(RealClock::now() - s.realStart)
          .count());
}

Stamp stamp() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  // Both read under the one lock, so that the order of the sequence is the order of the times.
  const std::uint64_t at =
      s.testClock
          ? s.virtualNow
          : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           RealClock::now() - s.realStart)
                                           .count());
  return {at, ++s.stamps};
}

void pause(std::uint32_t milliseconds) {
  auto& s = clockState();
  std::unique_lock lock(s.mutex);
  Entry* me = s.testClock ? &enrol(s, lock) : nullptr;
  const std::uint64_t generation = s.generation;
  const std::size_t index = s.pauseCount++;
  auto hook = s.hook;
  if (hook) {
    lock.unlock();
    hook(milliseconds, index);
    lock.lock();
  }
  const std::uint64_t startedAt =
      me != nullptr
          ? s.virtualNow
          : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           RealClock::now() - s.realStart)
                                           .count());
  if (keepsCallDetails()) {
    s.pauses.push_back(
        {std::this_thread::get_id(), milliseconds, startedAt, me != nullptr ? me->order : 0});
  }
  if (me != nullptr && generation == s.generation && s.testClock) {
    me->how = Blocked::Pausing;
    me->deadline = s.virtualNow + milliseconds;
    waitForBaton(s, lock, *me, true, generation);
    return;
  }
  if (me == nullptr && !s.testClock) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

std::vector<Pause> pauses() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  return s.pauses;
}

std::vector<Pause> pausesOf(std::thread::id thread) {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  std::vector<Pause> result;
  for (const auto& p : s.pauses) {
    if (p.thread == thread) result.push_back(p);
  }
  return result;
}

bool waitFor(const std::function<bool()>& done, std::uint32_t realLimitMilliseconds) {
  const auto limit = RealClock::now() + std::chrono::milliseconds(realLimitMilliseconds);
  auto& s = clockState();
  std::unique_lock lock(s.mutex);
  if (!s.testClock) {
    lock.unlock();
    while (!done()) {
      if (RealClock::now() >= limit) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  Entry& me = enrol(s, lock);
  const std::uint64_t generation = s.generation;
  bool ran = true;  // the caller ran before it came here
  for (;;) {
    lock.unlock();
    const bool holds = done();
    lock.lock();
    if (holds) return true;
    if (RealClock::now() >= limit || generation != s.generation || !s.testClock) return false;
    me.how = Blocked::Predicate;
    me.realLimit = limit;
    waitForBaton(s, lock, me, ran, generation);
    ran = false;
  }
}

void enrolThisThread() {
  auto& s = clockState();
  std::unique_lock lock(s.mutex);
  if (s.testClock) enrol(s, lock);
}

void expectThreads(std::size_t count) {
  auto& s = clockState();
  auto tasks = liveThreads();
  std::lock_guard lock(s.mutex);
  if (s.expected == 0) s.tasksAtExpectation = std::move(tasks);
  s.expected += count;
}

std::size_t expectedThreads() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  return s.expected;
}

void wakeAt(std::uint64_t virtualMilliseconds) {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  if (!s.testClock || virtualMilliseconds <= s.virtualNow) return;
  s.wakes.insert(virtualMilliseconds);
}

std::vector<std::string> describeThreads() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> lines;
  for (const auto& e : s.entries) lines.push_back(describe(s, *e));
  return lines;
}

std::size_t enrolledThreads() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  return s.entries.size();
}

void setStallLimit(std::uint32_t realMilliseconds) {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  s.stallLimit = std::chrono::milliseconds(realMilliseconds);
}

void setPauseHook(std::function<void(std::uint32_t, std::size_t)> hook) {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  s.hook = std::move(hook);
}

void clearPauses() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  s.pauses.clear();
}

void reset() {
  auto& s = clockState();
  std::lock_guard lock(s.mutex);
  s.testClock = false;
  releaseEveryone(s);
  s.virtualNow = 0;
  s.realStart = RealClock::now();
  s.pauses.clear();
  s.pauseCount = 0;
  s.stamps = 0;
  s.hook = nullptr;
  s.epoch = 1;
  s.stallLimit = std::chrono::milliseconds(5000);
  s.lastProgress = RealClock::now();
}

}  // namespace standin::clock
