/*
 * Windows process-id helpers: an id counts as gone only when OpenProcess rejects it as an invalid
 * parameter, or when the opened process reports an exit code other than STILL_ACTIVE.
 */
#include <windows.h>

#include "host/process_id.h"

namespace dedado::tools {

long currentProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

bool processIsGone(long id) {
  if (id <= 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) != 0 && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

}  // namespace dedado::tools
