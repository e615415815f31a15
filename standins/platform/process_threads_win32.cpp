#include "outside/windows_api.h"
// After <windows.h>, which it needs.
#include <tlhelp32.h>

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

}  // namespace standin::clock
