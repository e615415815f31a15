#include "interrupt.h"

#include <atomic>
#include <csignal>

#include "terminal.h"

namespace dedado::tools {

namespace {

// Lock-free, so safe to use in a signal handler.
std::atomic<bool> interruptSeen{false};
std::atomic<const char*> lastWords{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
  if (!interruptSeen.exchange(true)) {
#if defined(_WIN32)
    // Windows's C runtime puts the default action back before it calls a handler: stay armed for
    // the second Ctrl-C and its last words.
    std::signal(signal, onInterrupt);
#endif
    return;
  }
  if (const char* words = lastWords.load(); words != nullptr) writeToStandardOutputNow(words);
  std::signal(signal, SIG_DFL);  // the default action: the process ends
  std::raise(signal);
}

}  // namespace

#if defined(_WIN32)
void catchInterrupt() {
  forgetInterrupt();
  std::signal(SIGINT, onInterrupt);
}
#else
void catchInterrupt() {
  forgetInterrupt();
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}
#endif

bool interrupted() {
  return interruptSeen.load();
}

void forgetInterrupt() {
  interruptSeen.store(false);
}

void setLastWordsOnSecondInterrupt(const char* text) {
  lastWords.store(text);
}

}  // namespace dedado::tools
