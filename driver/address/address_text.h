#pragma once
// The compile's working copy of a gate's address text: upper-cased character by character and
// padded with spaces to a fixed width, so that every syntax check can index it without looking
// for the text's end. Each compile keeps its own copy on its stack: two instances compiling on
// two host threads never share it.

#include <array>
#include <cstddef>

#include "state/vpi_state.h"

namespace dedado {

// ADDRESS_TEXT_MAX characters, then a NUL.
using AddressText = std::array<char, ADDRESS_TEXT_MAX + 1>;

// Letters and the four characters after 'z' (and DEL) move down by 32, as the host upper-cases:
// the codes 97 to 127 only. Codes 0x80 to 0xFF (negative as signed bytes) stay as they are.
constexpr char upperCased(char c) {
  const auto code = static_cast<signed char>(c);
  return code >= 97 ? static_cast<char>(code - 32) : c;
}

// Fills `copy` from `text`: upper-cased, space-padded to ADDRESS_TEXT_MAX, NUL-terminated.
// False for a missing text or one longer than ADDRESS_TEXT_MAX: the copy could not hold it, and
// an address cut short would compile into a gate whose signal name differs from the host's.
bool fillAddressText(const char* text, AddressText& copy);

}  // namespace dedado
