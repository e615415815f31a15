#include "platform/thread_start.h"

#if defined(_WIN32)
#include <process.h>

#include <cstdint>

#include "outside/windows_api.h"
#else
#include <pthread.h>
#endif

namespace dedado::platform {

#if defined(_WIN32)

bool startNativeThread(NativeThreadEntry entry, void* argument, std::size_t stackSize) {
  // The CRT's thread start, not CreateThread: it sets up the C runtime's per-thread data that
  // the receive thread's formatting and time calls use, and frees it when the thread ends. Its
  // handle is the module's to close, and the module keeps none: closing it now leaves the thread
  // running. 0, unlike _beginthread's -1, is its one failure value.
  const std::uintptr_t handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stackSize), entry, argument, 0, nullptr);
  if (handle == 0) return false;
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return true;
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
