#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/process_threads.h"

namespace standin::clock {

std::set<long> liveThreads() {
  std::set<long> tasks;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) {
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

}  // namespace standin::clock
