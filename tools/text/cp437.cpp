/*
 * Turns bytes into UTF-8, reading each byte of 0x80 and above as code page 437 through the table
 * UPPER_HALF. cp437ToUtf8 converts every byte that way. asUtf8 keeps any well-formed UTF-8
 * sequence found by utf8SequenceLength and converts only the bytes that start none. Both encode
 * through appendUtf8.
 */
#include "text/cp437.h"

namespace dedado::tools {

namespace {

// Code points of code page 437's upper half, 0x80 to 0xFF.
constexpr char32_t UPPER_HALF[] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓"
    U"╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// There are 128 entries plus the literal's terminating zero, so byte - 0x80 (0 to 127) always
// indexes inside the table.
static_assert(sizeof(UPPER_HALF) / sizeof(char32_t) == 129);

// At most three bytes are written, so code points must lie below 0x10000; callers pass only ASCII
// bytes or UPPER_HALF entries.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when there is none (an
// overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short).
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t cp = 0;
  // Leads 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  // The length is checked before continuation bytes are read, so a sequence cut by the end of the
  // text gives 0 instead of reading past it.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // For example, E0 80 80 decodes to 0, which is below 0x800, so it is rejected.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  return overlong || surrogate || cp > 0x10FFFF ? 0 : length;
}

}  // namespace

std::string asUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += text[i++];
      continue;
    }
    const std::size_t length = utf8SequenceLength(text.substr(i));
    if (length > 0) {
      out += text.substr(i, length);
      i += length;
    } else {
      // A lone 0xB3 becomes UPPER_HALF[0x33]. The scan then moves one byte, so the next byte may
      // still start a valid sequence.
      appendUtf8(out, UPPER_HALF[byte - 0x80]);
      ++i;
    }
  }
  return out;
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  // Each input byte yields at most three UTF-8 bytes.
  out.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    appendUtf8(out, byte < 0x80 ? char32_t{byte} : UPPER_HALF[byte - 0x80]);
  }
  return out;
}

}  // namespace dedado::tools
