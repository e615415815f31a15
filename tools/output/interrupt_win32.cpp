// SIGINT on Windows: the C runtime's signal, which puts the default action back before it calls a
// handler.

#include <csignal>

#include "output/interrupt_platform.h"

namespace dedado::tools {

void armInterruptHandler(InterruptHandler handler) {
  std::signal(SIGINT, handler);
  std::signal(SIGTERM, handler);
}

void stayArmed(int signal, InterruptHandler handler) {
  std::signal(signal, handler);
}

}  // namespace dedado::tools
