/*
 * Linux side of the thread view the test clock relies on: the /proc task directory lists the live
 * threads, gettid names the caller, and each watched thread gets one shared end mark stored under
 * a pthread key whose destructor sets it when the thread exits. A watch holds that mark plus the
 * thread's CPU clock id, so any other thread can ask it whether the thread has ended and how much
 * processor time it used.
 */
#include <dirent.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <utility>

#include "platform/process_threads.h"

namespace standin::clock {

std::set<long> liveThreads() {
  std::set<long> tasks;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
      // Skips "." and ".."; every other entry is named by a numeric task id.
      if (entry->d_name[0] != '.') tasks.insert(std::strtol(entry->d_name, nullptr, 10));
    }
    closedir(dir);
  }
  return tasks;
}

long ownThread() {
  return static_cast<long>(gettid());
}

std::string threadName() {
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return "?";
  return name;
}

namespace {

// Set when the thread it belongs to ends: by the destructor of a pthread key, which the C library
// runs at every thread's end, detached threads included.
struct EndMark {
  std::atomic<bool> ended{false};
};

void markEnded(void* value) {
  // The key stores a heap-allocated shared_ptr, so deleting it drops only the thread's own
  // reference while watches holding copies keep the mark alive.
  auto* mark = static_cast<std::shared_ptr<EndMark>*>(value);
  (*mark)->ended.store(true, std::memory_order_release);
  delete mark;
}

pthread_key_t endKey;
pthread_once_t endKeyMade = PTHREAD_ONCE_INIT;

void makeEndKey() {
  // Without the key no thread's end could be seen, so the process aborts instead.
  if (pthread_key_create(&endKey, markEnded) != 0) std::abort();
}

class EndMarkWatch final : public ThreadWatch {
 public:
  EndMarkWatch(std::shared_ptr<EndMark> mark, std::optional<clockid_t> cpuClock)
      : mark_(std::move(mark)), cpuClock_(cpuClock) {}
  [[nodiscard]] bool ended() const override { return mark_->ended.load(std::memory_order_acquire); }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> cpuTime() const override {
    timespec used{};
    // Once the thread has ended its CPU clock id may no longer be valid, so ended() is checked
    // before reading it.
    if (!cpuClock_ || ended() || clock_gettime(*cpuClock_, &used) != 0) return std::nullopt;
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
  }

 private:
  std::shared_ptr<EndMark> mark_;
  std::optional<clockid_t> cpuClock_;
};

}  // namespace

std::unique_ptr<ThreadWatch> watchThisThread() {
  pthread_once(&endKeyMade, makeEndKey);
  // One mark per thread, however often the thread is watched.
  auto* mark = static_cast<std::shared_ptr<EndMark>*>(pthread_getspecific(endKey));
  // A second watch of the same thread reuses the stored mark, so both watches see the same end.
  if (mark == nullptr) {
    mark = new std::shared_ptr<EndMark>(std::make_shared<EndMark>());
    if (pthread_setspecific(endKey, mark) != 0) std::abort();
  }
  clockid_t cpuClock{};
  const bool hasCpuClock = pthread_getcpuclockid(pthread_self(), &cpuClock) == 0;
  return std::make_unique<EndMarkWatch>(*mark,
                                        hasCpuClock ? std::optional(cpuClock) : std::nullopt);
}

}  // namespace standin::clock
