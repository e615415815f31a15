#include <pthread.h>

#include "platform/thread_start.h"

namespace dedado::platform {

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

// The module is linked to stay resident (-z nodelete): a dlclose never unmaps the code this
// thread returns through.
ThreadResult endOwnThread() {
  return nullptr;
}

}  // namespace dedado::platform
