#pragma once
// Bytes as text and back, in the form people read in traces and write in tests: "C0 81 0A",
// two hexadecimal digits a byte, separated by blanks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dedado::tools {

// "C0 81 0A" (upper case, one blank between bytes); "" for no bytes.
std::string toHex(std::span<const std::uint8_t> bytes);

// The bytes of a text of hexadecimal pairs. Blanks, tabs and line ends may separate the pairs
// (or not: "C0810A" reads the same); upper or lower case. Nothing when a character is no
// hexadecimal digit or a pair is left unfinished.
std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text);

}  // namespace dedado::tools
