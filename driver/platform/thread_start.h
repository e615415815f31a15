#pragma once
// Starting a thread of the module's own: detached (the module keeps no handle to it), with a
// stack of the size asked for, and with one pointer as its argument.
//
// The host may unload the module as soon as the thread has given back everything the host can
// see; the thread still runs the module's code on its way out. So the module stays mapped until
// the thread has ended: on Windows the start takes a reference to the module for the thread and
// the thread gives it back in the call that ends it (FreeLibraryAndExitThread), so that the
// module goes with the thread when the host has already let it go; elsewhere the module is linked
// to stay resident once loaded (-z nodelete), and the thread ends by returning.

#include <cstddef>

namespace dedado::platform {

using ThreadBody = void (*)(void* argument);

#if defined(_WIN32)
#define DEDADO_THREAD_ENTRY_CALL __stdcall
using ThreadResult = unsigned;
#else
#define DEDADO_THREAD_ENTRY_CALL
using ThreadResult = void*;
#endif
using NativeThreadEntry = ThreadResult(DEDADO_THREAD_ENTRY_CALL*)(void* argument);

// True when the thread was started. Allocates nothing of the module's own.
bool startNativeThread(NativeThreadEntry entry, void* argument, std::size_t stackSize);

// How a thread that startNativeThread started ends once its body has returned: on Windows it gives
// back the thread's reference to the module and ends the thread, and does not return; elsewhere
// it returns what the thread returns.
ThreadResult endOwnThread();

// Adapts a body of the module's own to the platform's thread entry, without allocating the
// pair of function and argument: the function is a template argument.
template <ThreadBody Body>
struct ThreadEntry {
  static ThreadResult DEDADO_THREAD_ENTRY_CALL run(void* argument) {
    Body(argument);
    return endOwnThread();
  }
};

template <ThreadBody Body>
bool startThread(void* argument, std::size_t stackSize) {
  return startNativeThread(&ThreadEntry<Body>::run, argument, stackSize);
}

}  // namespace dedado::platform
