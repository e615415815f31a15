#pragma once
// <windows.h> as every Windows file of the module includes it: without the parts the module never
// uses, and without the macros that would rewrite the module's own names (min and max, and
// PM_REMOVE, which the module names as platform::PM_REMOVE).

#if !defined(_WIN32)
#error "outside/windows_api.h is for Windows builds only"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

static_assert(PM_REMOVE == 1, "the module's platform::PM_REMOVE is the system's flag");
#undef PM_REMOVE
