/*
 * Checks that the code-page 437 conversion leaves plain ASCII as it is and turns the banner's
 * drawing characters into their UTF-8 forms.
 */
#include <gtest/gtest.h>

#include "text/cp437.h"

namespace dedado::tools {
namespace {

TEST(Cp437, MapsTheBannersCharactersAndKeepsAscii) {
  EXPECT_EQ(cp437ToUtf8("V P I\n"), "V P I\n");
  EXPECT_EQ(cp437ToUtf8("\xDA\xC4\xBF\xB3\xC0\xD9"), "┌─┐│└┘");
  EXPECT_EQ(cp437ToUtf8("\xDB\xB2\xB1\xB0"), "█▓▒░");
  EXPECT_EQ(cp437ToUtf8("\x80\xFE\xFF"), "Ç■\u00A0");
}

}  // namespace
}  // namespace dedado::tools
