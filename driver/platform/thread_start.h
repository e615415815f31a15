#pragma once
// Starting a thread of the module's own: detached (the module keeps no handle to it), with a
// stack of the size asked for, and with one pointer as its argument.

#include <cstddef>

namespace dedado::platform {

using ThreadBody = void (*)(void* argument);

#if defined(_WIN32)
using NativeThreadEntry = unsigned(__stdcall*)(void* argument);
#else
using NativeThreadEntry = void* (*)(void* argument);
#endif

// True when the thread was started. Allocates nothing of the module's own.
bool startNativeThread(NativeThreadEntry entry, void* argument, std::size_t stackSize);

// Adapts a body of the module's own to the platform's thread entry, without allocating the
// pair of function and argument: the function is a template argument.
template <ThreadBody Body>
struct ThreadEntry {
#if defined(_WIN32)
  static unsigned __stdcall run(void* argument) {
    Body(argument);
    return 0;
  }
#else
  static void* run(void* argument) {
    Body(argument);
    return nullptr;
  }
#endif
};

template <ThreadBody Body>
bool startThread(void* argument, std::size_t stackSize) {
  return startNativeThread(&ThreadEntry<Body>::run, argument, stackSize);
}

}  // namespace dedado::platform
