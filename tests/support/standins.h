#pragma once
// A GoogleTest fixture that starts and ends every test with fresh stand-ins (standin_reset.h), and
// reads back what they recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/standin_reset.h"

namespace dedado::test {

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
