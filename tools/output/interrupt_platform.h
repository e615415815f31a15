#pragma once
// How each platform arms a handler for Ctrl-C (interrupt_posix.cpp, interrupt_win32.cpp).

namespace dedado::tools {

using InterruptHandler = void (*)(int signal);

// Arms `handler` for SIGINT and SIGTERM: a run asked to end by either ends in order.
void armInterruptHandler(InterruptHandler handler);
// Called first thing in the handler: keeps it armed for the next SIGINT where the platform put
// the default action back before calling it.
void stayArmed(int signal, InterruptHandler handler);

}  // namespace dedado::tools
