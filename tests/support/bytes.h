#pragma once
// Bytes for tests: messages written as hex text ("00 01 C0 24 77"), compared as hex text so that a
// failure shows both sides readably, and built from little-endian fields, floats and texts.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dedado::test {

using Bytes = std::vector<std::uint8_t>;

// The bytes of "C0 81 0A"; a text that is not hexadecimal pairs fails the test that wrote it (it
// throws std::invalid_argument naming the text).
Bytes hex(std::string_view text);
// "C0 81 0A": what EXPECT_EQ(toHex(sent), "C0 81 0A") compares.
std::string toHex(std::span<const std::uint8_t> bytes);

// Little-endian fields, as every field of the messages and files is laid out.
void putU16(Bytes& out, std::uint16_t value);
void putU32(Bytes& out, std::uint32_t value);
void putFloat(Bytes& out, float value);
// The characters and their NUL.
void putText(Bytes& out, const std::string& text);

Bytes u16Bytes(std::uint16_t value);
Bytes floatBytes(float value);
Bytes nameBytes(const std::string& text);  // the characters and their NUL
Bytes ascii(const std::string& text);      // the characters alone

Bytes concat(std::initializer_list<Bytes> parts);
Bytes operator+(Bytes a, const Bytes& b);

// The little-endian 16-bit field at `offset`.
std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace dedado::test
