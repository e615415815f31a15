#pragma once
// How each platform arms the handlers that end a run (interrupt_posix.cpp, interrupt_win32.cpp).

namespace dedado::tools {

using InterruptHandler = void (*)(int signal);

// Arms `handler` for the signals that ask a run to end (Ctrl-C and, where the platform has them,
// SIGTERM and SIGHUP), and `pipeHandler` for a closed output where the platform signals one.
void armInterruptHandler(InterruptHandler handler, InterruptHandler pipeHandler);
// Called first thing in the handler: keeps it armed for the next signal where the platform put
// the default action back before calling it.
void stayArmed(int signal, InterruptHandler handler);
// The signal's name for the timeline ("SIGTERM"); "Ctrl-C" for SIGINT.
const char* signalName(int signal);
// Whether `signal` is the one a closed output raises.
bool isPipeSignal(int signal);

}  // namespace dedado::tools
