// The receive thread's stack, read from its own attributes at its first pause on the test clock
// (the host's thread makes pause 0, the second of start-up).

#include <pthread.h>

#include <atomic>

#include "platform/test_clock.h"
#include "receive_stack_watch.h"

namespace dedado::test {
namespace {
std::atomic<std::size_t> seenStack{0};
}  // namespace

ReceiveStackWatch::ReceiveStackWatch() {
  seenStack = 0;
  standin::clock::setPauseHook([](std::uint32_t, std::size_t index) {
    if (index != 1) return;  // the receive thread's first pause
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &size);
      pthread_attr_destroy(&attributes);
    }
    seenStack = size;
  });
}

ReceiveStackWatch::~ReceiveStackWatch() {
  standin::clock::setPauseHook(nullptr);
}

bool ReceiveStackWatch::watching() const {
  return true;
}

std::string ReceiveStackWatch::why() const {
  return {};
}

std::size_t ReceiveStackWatch::size() const {
  return seenStack;
}

}  // namespace dedado::test
