/*
 * Converts code page 437 bytes to UTF-8. Bytes below 0x80 pass through as themselves, and higher
 * bytes are looked up in a 128-entry table of code points. Each code point is then encoded into
 * one to three UTF-8 bytes.
 */
#include "cp437.h"

namespace dedado::tools {

namespace {

// Code points of code page 437's upper half, 0x80 to 0xFF.
constexpr char32_t UPPER_HALF[] =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓"
    U"╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// The 128 table entries plus the terminating null of the string literal.
static_assert(sizeof(UPPER_HALF) / sizeof(char32_t) == 129);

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

}  // namespace

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  // Three bytes for each input byte is the longest encoding appendUtf8 writes.
  out.reserve(text.size() * 3);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    appendUtf8(out, byte < 0x80 ? char32_t{byte} : UPPER_HALF[byte - 0x80]);
  }
  return out;
}

}  // namespace dedado::tools
