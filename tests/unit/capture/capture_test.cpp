// The test-side reader of the captured traffic finds what the capture is known to hold, so that
// tests built on it stand on the real bytes.

#include <gtest/gtest.h>

#include "support/bsap_capture.h"

namespace dedado::test {
namespace {

TEST(BsapCapture, HoldsTheKnownRequestsAndReplies) {
  const auto messages = readBsapCapture(bsapCapturePath());
  std::size_t readsByName = 0;
  std::size_t writesByMsd = 0;
  std::size_t replies = 0;
  for (const auto& m : messages) {
    if (!m.request) {
      ++replies;
    } else if (m.body.size() >= 3 && m.body[0] == 0x04 && m.body[1] == 0x03 && m.body[2] == 0xD0) {
      ++readsByName;
    } else if (!m.body.empty() && m.body[0] == 0x80) {
      ++writesByMsd;
    }
  }
  EXPECT_EQ(readsByName, 1681u);
  EXPECT_EQ(writesByMsd, 2u);
  EXPECT_EQ(replies, 1683u);
}

}  // namespace
}  // namespace dedado::test
