// The working copy every address check reads: the host's upper-casing, the blank padding and the
// 28-character limit.

#include <gtest/gtest.h>

#include <string>

#include "address/address_text.h"
#include "requests/request_layouts.h"

namespace dedado {
namespace {

// Each code from 97 ('a') to 127 moves down by 32, so '{' becomes '[' and 0x7F becomes '_'. Code
// 96 ('`') and every code above 0x7F stay as they are.
TEST(AddressText, UpperCasesCodes97To127AndNothingElse) {
  struct Case {
    unsigned char in;
    unsigned char out;
  };
  const Case cases[] = {
      {'a', 'A'},  {'z', 'Z'}, {'{', '['},   {'|', '\\'},  {'}', ']'},   {'~', '^'},
      {0x7F, '_'}, {'`', '`'}, {'A', 'A'},   {'Z', 'Z'},   {'0', '0'},   {':', ':'},
      {'.', '.'},  {' ', ' '}, {0x80, 0x80}, {0xE9, 0xE9}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    // Both sides go through unsigned char so that codes from 0x80 compare as 128 to 255 rather
    // than as negative chars.
    EXPECT_EQ(static_cast<unsigned char>(upperCased(static_cast<char>(c.in))), c.out)
        << "code " << int{c.in};
  }
}

TEST(AddressText, PadsWithBlanksToTwentyEightAndRefusesLongerTexts) {
  struct Case {
    std::string in;
    bool fits;
    std::string copy;  // the 28 characters, when it fits
  };
  const std::string full28 = "rtu1:abcdefghij.klmnopq.rstu";
  ASSERT_EQ(full28.size(), 28u);
  const Case cases[] = {
      {"", true, std::string(28, ' ')},
      {"rtu1:a.b.c", true, "RTU1:A.B.C" + std::string(18, ' ')},
      {full28, true, "RTU1:ABCDEFGHIJ.KLMNOPQ.RSTU"},
      {full28 + "v", false, ""},
      {full28 + "vwxyz", false, ""},
  };
  for (const auto& c : cases) {
    AddressText copy;
    // Pre-filling with '#' makes any position the fill leaves unwritten show up instead of passing
    // as a blank.
    copy.fill('#');
    ASSERT_EQ(fillAddressText(c.in.c_str(), copy), c.fits) << c.in;
    if (!c.fits) continue;
    EXPECT_EQ(std::string(copy.data(), ADDRESS_TEXT_MAX), c.copy) << c.in;
    // The copy keeps a terminator right after the 28 characters.
    EXPECT_EQ(copy[ADDRESS_TEXT_MAX], '\0') << c.in;
  }
  AddressText copy;
  // A null text is refused just like a text that is too long.
  EXPECT_FALSE(fillAddressText(nullptr, copy));
}

}  // namespace
}  // namespace dedado
