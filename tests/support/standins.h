#pragma once
// A GoogleTest fixture that starts every test with fresh stand-ins: an empty host, the scripted
// OpenBSI backend with nothing queued, the test clock on, no pauses or window messages recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "openbsi/openbsi.h"
#include "openbsi/scripted.h"
#include "platform/test_clock.h"
#include "platform/window_messages.h"

namespace dedado::test {

void resetStandins();

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { resetStandins(); }
  void TearDown() override { resetStandins(); }

  static std::shared_ptr<standin::bsi::Scripted> bsi() { return standin::bsi::scripted(); }
  // The texts of the host log, in order.
  static std::vector<std::string> logTexts();
  // Pause durations recorded on the test clock, in order.
  static std::vector<std::uint32_t> pauseDurations();
};

}  // namespace dedado::test
