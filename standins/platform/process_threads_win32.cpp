#include "outside/windows_api.h"
// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <cstdint>
#include <string>

#include "platform/process_threads.h"

namespace standin::clock {

std::set<long> liveThreads() {
  std::set<long> threads;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return threads;
  const DWORD process = GetCurrentProcessId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more != FALSE;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) threads.insert(static_cast<long>(entry.th32ThreadID));
    entry.dwSize = sizeof entry;
  }
  CloseHandle(snapshot);
  return threads;
}

long ownThread() {
  return static_cast<long>(GetCurrentThreadId());
}

std::string threadName() {
  return "thread " + std::to_string(GetCurrentThreadId());
}

namespace {
std::int64_t hundredNanoseconds(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

// A handle on the thread itself: it is signalled once the thread has ended, and as long as it is
// open the thread's id is not given to another thread.
class ThreadHandleWatch final : public ThreadWatch {
 public:
  explicit ThreadHandleWatch(HANDLE thread) : thread_(thread) {}
  ~ThreadHandleWatch() override {
    if (thread_ != nullptr) CloseHandle(thread_);
  }
  ThreadHandleWatch(const ThreadHandleWatch&) = delete;
  ThreadHandleWatch& operator=(const ThreadHandleWatch&) = delete;

  [[nodiscard]] bool ended() const override {
    return thread_ != nullptr && WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0;
  }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> cpuTime() const override {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (thread_ == nullptr || GetThreadTimes(thread_, &created, &exited, &kernel, &user) == 0) {
      return std::nullopt;
    }
    // Both in units of 100 ns.
    return std::chrono::nanoseconds(100 * (hundredNanoseconds(kernel) + hundredNanoseconds(user)));
  }

 private:
  HANDLE thread_;
};
}  // namespace

std::unique_ptr<ThreadWatch> watchThisThread() {
  // GetCurrentThread is a stand-in for "the calling thread" wherever it is used; a handle that
  // names this thread for another thread is a duplicate of it.
  HANDLE thread = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                      SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, 0) == FALSE) {
    thread = nullptr;
  }
  return std::make_unique<ThreadHandleWatch>(thread);
}

}  // namespace standin::clock
