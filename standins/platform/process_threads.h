#pragma once
// The threads of this process as the operating system knows them, for the test clock: which
// threads exist (to tell a thread that has started but not yet enrolled from one that has not
// started), whether one given thread has ended, and how much processor time it has used.

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace standin::clock {

// The system's ids of the process's threads, the calling one included.
std::set<long> liveThreads();
// The calling thread's id in that list.
long ownThread();
// The calling thread's name where the system keeps one, for diagnostics.
std::string threadName();

// Tells whether one thread has ended, exactly, and never from the thread's id, which the system
// may give to a new thread once the old one is gone: on Windows from a handle on the thread, which
// the system signals at its end; elsewhere from a pthread key whose destructor the C library runs
// at the thread's end.
class ThreadWatch {
 public:
  virtual ~ThreadWatch() = default;
  [[nodiscard]] virtual bool ended() const = 0;
  // The processor time the thread has used so far, or nothing where the system does not say (the
  // thread has ended).
  [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> cpuTime() const = 0;
};

// A watch on the calling thread.
std::unique_ptr<ThreadWatch> watchThisThread();

}  // namespace standin::clock
