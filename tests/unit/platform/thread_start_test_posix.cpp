// The module's thread start on POSIX systems: a stack size the system refuses is a failed start,
// reported as such.

#include <gtest/gtest.h>

#include "platform/thread_start.h"

namespace dedado {
namespace {

void doNothing(void*) {}

TEST(ThreadStart, ReportsAStackTheSystemRefuses) {
  EXPECT_FALSE(platform::startThread<doNothing>(nullptr, 1));
}

}  // namespace
}  // namespace dedado
