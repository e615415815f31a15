#pragma once
// Ctrl-C ends a run early but in order: the first SIGINT (or SIGTERM) is only noted, and the run
// stops at its next step, stops the driver and prints its timeline to the end, its summary and its
// verdict. A second SIGINT ends the process at once, after writing the last words set for it (the
// live view gives back the cursor it hid).

namespace dedado::tools {

// From now on Ctrl-C is caught, and none has been seen yet.
void catchInterrupt();
bool interrupted();
// Forgets a Ctrl-C seen, for a process that goes on to another run (a test program's next run).
void forgetInterrupt();

// Text written to standard output when a second Ctrl-C ends the process; nullptr for none. The
// text must outlive the run.
void setLastWordsOnSecondInterrupt(const char* text);

}  // namespace dedado::tools
