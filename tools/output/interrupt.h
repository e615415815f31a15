#pragma once
// Ctrl-C, SIGTERM and SIGHUP end a run early but in order: the first is only noted, and the run
// stops at its next step, stops the driver and prints its timeline to the end, its summary and its
// verdict, then exits with 128 + the signal's number. A second one ends the process at once, after
// writing the last words set for it (the live view gives back the cursor it hid). A closed output
// (SIGPIPE: `dedado run | head -1`) ends the run the same way, quietly: nothing more can be shown.

namespace dedado::tools {

// From now on the signals above are caught, and none has been seen yet.
void catchInterrupt();
bool interrupted();
// The signal that ended the run (SIGINT, SIGTERM, SIGHUP, SIGPIPE), or 0.
int interruptSignal();
// How the run was ended, for its timeline and verdict: "Ctrl-C", "SIGTERM", "the output closed".
const char* interruptName();
// Forgets a signal seen, for a process that goes on to another run (a test program's next run).
void forgetInterrupt();

// Text written to standard output when a second Ctrl-C ends the process; nullptr for none. The
// text must outlive the run.
void setLastWordsOnSecondInterrupt(const char* text);

}  // namespace dedado::tools
