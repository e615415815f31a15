#include "interrupt.h"

#include <atomic>
#include <csignal>

namespace dedado::tools {

namespace {

std::atomic<bool> interruptSeen{false};  // lock-free, so safe to set in a signal handler
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int /*signal*/) {
  interruptSeen.store(true);
}

}  // namespace

#if defined(_WIN32)
void catchInterrupt() {
  // Windows's C runtime puts the default action back before it calls the handler, as
  // SA_RESETHAND does: a second Ctrl-C ends the process.
  std::signal(SIGINT, onInterrupt);
}
#else
void catchInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags =
      static_cast<int>(SA_RESETHAND);  // the second one takes the default action: the process ends
  sigaction(SIGINT, &action, nullptr);
}
#endif

bool interrupted() {
  return interruptSeen.load();
}

}  // namespace dedado::tools
