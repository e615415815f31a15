// The signals that end a run on Windows: the C runtime's signal, which puts the default action
// back before it calls a handler. A closed output raises no signal there: the write fails.

#include <csignal>

#include "output/interrupt_platform.h"

namespace dedado::tools {

void armInterruptHandler(InterruptHandler handler, InterruptHandler /*pipeHandler*/) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
}

void stayArmed(int signal, InterruptHandler handler) {
  std::signal(signal, handler);
}

const char* signalName(int signal) {
  return signal == SIGINT ? "Ctrl-C" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

bool isPipeSignal(int /*signal*/) {
  return false;
}

}  // namespace dedado::tools
