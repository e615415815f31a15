#pragma once
// The threads of this process as the operating system lists them, for the test clock: it tells a
// thread that has started but not yet enrolled from one that has not started.

#include <set>
#include <string>

namespace standin::clock {

// The system's ids of the process's threads, the calling one included.
std::set<long> liveThreads();
// The calling thread's id in that list.
long ownThread();
// The calling thread's name where the system keeps one, for diagnostics.
std::string threadName();

}  // namespace standin::clock
