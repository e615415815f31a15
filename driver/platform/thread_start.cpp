#include "platform/thread_start.h"

#if defined(_WIN32)
#include <process.h>

#include <cstdint>
#else
#include <pthread.h>
#endif

namespace dedado::platform {

#if defined(_WIN32)

bool startNativeThread(NativeThreadEntry entry, void* argument, std::size_t stackSize) {
  // The CRT's thread start sets up the C runtime for the thread and closes its handle when the
  // thread ends, so nothing is left to the module to release.
  const std::uintptr_t handle = _beginthread(entry, static_cast<unsigned>(stackSize), argument);
  return handle != static_cast<std::uintptr_t>(-1);
}

#else

bool startNativeThread(NativeThreadEntry entry, void* argument, std::size_t stackSize) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool started = pthread_attr_setstacksize(&attributes, stackSize) == 0 &&
                 pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0;
  if (started) {
    pthread_t thread;
    started = pthread_create(&thread, &attributes, entry, argument) == 0;
  }
  pthread_attr_destroy(&attributes);
  return started;
}

#endif

}  // namespace dedado::platform
