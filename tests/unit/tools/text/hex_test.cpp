/*
 * Checks toHex and fromHex: bytes print as uppercase pairs joined by single spaces, and parsing
 * accepts any whitespace and case but gives no value unless the text is whole hex pairs.
 */
#include <gtest/gtest.h>

#include "text/hex.h"

namespace dedado::tools {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Hex, WritesPairsAndReadsThemBackInAnySpacingAndCase) {
  EXPECT_EQ(toHex(Bytes{0x00, 0x01, 0xC0, 0xFF}), "00 01 C0 FF");
  EXPECT_EQ(toHex(Bytes{}), "");
  for (const char* text : {"00 01 C0 FF", "0001c0ff", " 00\t01\nC0  ff "}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fromHex(text), (Bytes{0x00, 0x01, 0xC0, 0xFF}));
  }
  EXPECT_EQ(fromHex(""), Bytes{});
}

TEST(Hex, RefusesAnythingButWholePairs) {
  // Each of these gives an empty optional, not a partial byte list.
  for (const char* text : {"0", "00 1", "0 0", "0G", "0x01", "00,01", "-1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(fromHex(text).has_value());
  }
}

}  // namespace
}  // namespace dedado::tools
