#include "output/interrupt.h"

#include <atomic>
#include <csignal>

#include "output/interrupt_platform.h"
#include "output/terminal.h"

namespace dedado::tools {

namespace {

// Lock-free, so safe to use in a signal handler. 0: no signal seen.
std::atomic<int> signalSeen{0};
std::atomic<const char*> lastWords{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
  int seen = 0;
  // The first ends the run at its next step; so does the first after a closed output, which the
  // user did not send. Stay armed for the second and its last words.
  if (signalSeen.compare_exchange_strong(seen, signal) || isPipeSignal(seen)) {
    signalSeen.store(signal);
    stayArmed(signal, onInterrupt);
    return;
  }
  if (const char* words = lastWords.load(); words != nullptr) writeToStandardOutputNow(words);
  std::signal(signal, SIG_DFL);  // the default action: the process ends
  std::raise(signal);
}

// A closed output ends the run, quietly, and never ends the process: every later write to the
// closed pipe raises it again, and the run must still stop the driver and remove its directory.
extern "C" void onPipeClosed(int signal) {
  int none = 0;
  signalSeen.compare_exchange_strong(none, signal);
}

}  // namespace

void catchInterrupt() {
  forgetInterrupt();
  armInterruptHandler(onInterrupt, onPipeClosed);
}

bool interrupted() {
  return signalSeen.load() != 0;
}

int interruptSignal() {
  return signalSeen.load();
}

const char* interruptName() {
  return signalName(signalSeen.load());
}

void forgetInterrupt() {
  signalSeen.store(0);
}

void setLastWordsOnSecondInterrupt(const char* text) {
  lastWords.store(text);
}

}  // namespace dedado::tools
