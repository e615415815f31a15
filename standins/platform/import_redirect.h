#pragma once
// On Windows the module calls Sleep and PeekMessageA straight from KERNEL32 and USER32, so the
// platform stand-in cannot take them by name as it does elsewhere. A host that runs a module on
// the test clock points the module's own import-table entries for those two calls at the
// stand-in after loading it; the system's functions stay as they are for everyone else.

#include <cstddef>
#include <string_view>

namespace standin::windows {

struct Redirected {
  std::size_t sleep = 0;  // import entries now leading to the stand-in's Sleep
  std::size_t peek = 0;   // and to its PeekMessageA
};

// `module` is the module's handle (its base address); a program passes its own to redirect the
// calls of the driver code linked into it. Safe to call again: entries already redirected stay.
Redirected redirectPlatformCalls(void* module);

// Points `module`'s import entry for `function` of `library` (case-insensitive, "msvcrt.dll") at
// `target`, and returns what the entry led to before: nullptr when the module imports no such
// function by name. A test watches a system call's arguments this way.
void* redirectImport(void* module, std::string_view library, std::string_view function,
                     void* target);

}  // namespace standin::windows
