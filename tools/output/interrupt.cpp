#include "output/interrupt.h"

#include <atomic>
#include <csignal>

#include "output/interrupt_platform.h"
#include "output/terminal.h"

namespace dedado::tools {

namespace {

// Lock-free, so safe to use in a signal handler.
std::atomic<bool> interruptSeen{false};
std::atomic<const char*> lastWords{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
  if (!interruptSeen.exchange(true)) {
    // Stay armed for the second Ctrl-C and its last words.
    stayArmed(signal, onInterrupt);
    return;
  }
  if (const char* words = lastWords.load(); words != nullptr) writeToStandardOutputNow(words);
  std::signal(signal, SIG_DFL);  // the default action: the process ends
  std::raise(signal);
}

}  // namespace

void catchInterrupt() {
  forgetInterrupt();
  armInterruptHandler(onInterrupt);
}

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
