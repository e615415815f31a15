/*
 * A process-wide switch, on by default, set and read atomically from any thread.
 */
#include "platform/call_details.h"

#include <atomic>

namespace standin {

namespace {
std::atomic<bool>& keeping() {
  static std::atomic<bool> on{true};
  return on;
}
}  // namespace

void keepCallDetails(bool on) {
  keeping().store(on);
}

bool keepsCallDetails() {
  return keeping().load();
}

}  // namespace standin
