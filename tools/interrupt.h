#pragma once
// Ctrl-C ends a run early but in order: the first SIGINT is only noted, and the run stops at its
// next step, stops the driver and prints its timeline to the end, its summary and its verdict. A
// second SIGINT ends the process at once.

namespace dedado::tools {

void catchInterrupt();
bool interrupted();

}  // namespace dedado::tools
