#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/process_id.h"

namespace dedado::tools {

long currentProcessId() {
  return static_cast<long>(::getpid());
}

bool processIsGone(long id) {
  if (id <= 0) return false;
  // Signal 0 asks only whether the process exists: ESRCH is the one answer that says it does not.
  return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

}  // namespace dedado::tools
