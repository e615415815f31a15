#include "outside/platform.h"
#include "requests/write_paths.h"

namespace dedado {

WriteWait waitForWriteReply(VpiState& state) {
  state.writePending.store(1, std::memory_order_release);
  int pauses = 0;
  while (state.writePending.load(std::memory_order_acquire) != 0) {
    Sleep(1);
    if (pauses++ > WRITE_WAIT_LIMIT) {
      state.writePending.store(0, std::memory_order_release);
      return WriteWait::NoReply;
    }
  }
  return WriteWait::Answered;
}

}  // namespace dedado
