/*
 * Converts bytes to and from text of two upper- or lower-case hexadecimal digits per byte. Blanks
 * may separate pairs but never split one.
 */
#include "text/hex.h"

namespace dedado::tools {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (const std::uint8_t byte : bytes) {
    // The blank goes before every byte but the first, so the text never ends in a blank.
    if (!text.empty()) text += ' ';
    text += DIGITS[byte >> 4];
    text += DIGITS[byte & 0x0F];
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;  // the first digit of a pair, while the second is awaited
  for (const char c : text) {
    if (separator(c)) {
      // "C 0" is rejected, while "C0 81" and "C081" both read as two bytes.
      if (high >= 0) return std::nullopt;  // a pair split by a blank
      continue;
    }
    const int value = digitValue(c);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
    } else {
      // For 'C' then '0', high is 12 and value is 0, giving 0xC0.
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
      high = -1;
    }
  }
  // An odd count of digits, such as "C08", leaves a pair unfinished.
  if (high >= 0) return std::nullopt;
  return bytes;
}

}  // namespace dedado::tools
