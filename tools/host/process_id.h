#pragma once
// This process's id, and whether another process still exists: a run names its own directory
// with its process id, so that a later run can tell a directory left behind by a process that has
// ended (killed, or ended by a second Ctrl-C) from one in use.

namespace dedado::tools {

long currentProcessId();
// True only when no process `id` exists any more; a process that exists but cannot be asked
// counts as existing.
bool processIsGone(long id);

}  // namespace dedado::tools
