/*
 * Builds and reads little-endian byte buffers for tests and converts between hex text and bytes
 * through the tools hex helpers. The put functions append to a caller's vector; the
 * Bytes-returning forms run them on a fresh one.
 */
#include "support/bytes.h"

#include <bit>
#include <stdexcept>

#include "text/hex.h"

namespace dedado::test {

Bytes hex(std::string_view text) {
  auto bytes = tools::fromHex(text);
  // Turns bad hex text into an exception, so the test that wrote the text fails with it.
  if (!bytes) throw std::invalid_argument("not hexadecimal pairs: \"" + std::string(text) + "\"");
  return std::move(*bytes);
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  return tools::toHex(bytes);
}

void putU16(Bytes& out, std::uint16_t value) {
  // Low byte first: 0x1234 gives 34 12.
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Stores the float's bit pattern, so 1.0f (0x3F800000) gives 00 00 80 3F.
void putFloat(Bytes& out, float value) {
  putU32(out, std::bit_cast<std::uint32_t>(value));
}

void putText(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

Bytes u16Bytes(std::uint16_t value) {
  Bytes out;
  putU16(out, value);
  return out;
}

Bytes floatBytes(float value) {
  Bytes out;
  putFloat(out, value);
  return out;
}

Bytes nameBytes(const std::string& text) {
  Bytes out;
  putText(out, text);
  return out;
}

Bytes ascii(const std::string& text) {
  return {text.begin(), text.end()};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Needs both bytes inside the span; a short one throws rather than reading past its end.
  if (offset + 2 > bytes.size()) throw std::out_of_range("u16At past the end of the bytes");
  // Bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace dedado::test
