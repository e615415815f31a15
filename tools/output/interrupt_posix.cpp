// SIGINT and SIGTERM on POSIX systems: sigaction keeps the handler for every signal that follows.

#include <csignal>

#include "output/interrupt_platform.h"

namespace dedado::tools {

void armInterruptHandler(InterruptHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void stayArmed(int /*signal*/, InterruptHandler /*handler*/) {}

}  // namespace dedado::tools
