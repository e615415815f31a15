// The signals that end a run on POSIX systems: sigaction keeps the handler for every signal that
// follows.

#include <csignal>
#include <initializer_list>

#include "output/interrupt_platform.h"

namespace dedado::tools {

void armInterruptHandler(InterruptHandler handler, InterruptHandler pipeHandler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  struct sigaction pipe {};
  pipe.sa_handler = pipeHandler;
  sigemptyset(&pipe.sa_mask);
  sigaction(SIGPIPE, &pipe, nullptr);
}

void stayArmed(int /*signal*/, InterruptHandler /*handler*/) {}

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGPIPE:
      return "the output closed";
    default:
      return "a signal";
  }
}

bool isPipeSignal(int signal) {
  return signal == SIGPIPE;
}

}  // namespace dedado::tools
