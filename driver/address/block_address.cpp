#include "address/block_address.h"

#include <cstddef>

#include "state/vpi_state.h"

namespace dedado {

namespace {

constexpr std::size_t FIRST_GATE_OFFSET = 2;
constexpr std::size_t FIRST_GATE_WIDTH = 5;
constexpr std::size_t COUNT_OFFSET = 7;
constexpr std::size_t COUNT_WIDTH = 2;

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number read the way a width-limited scan reads one: blanks skipped, then at most
// `width` characters of an optional sign and digits. nullopt when no digit is found.
std::optional<std::int32_t> readDecimal(const AddressText& text, std::size_t at,
                                        std::size_t width) {
  while (at < ADDRESS_TEXT_MAX && isBlank(text[at])) ++at;
  const std::size_t end = at + width < ADDRESS_TEXT_MAX ? at + width : ADDRESS_TEXT_MAX;
  bool negative = false;
  if (at < end && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at >= end || !isDigit(text[at])) return std::nullopt;
  std::int32_t value = 0;
  for (; at < end && isDigit(text[at]); ++at) value = value * 10 + (text[at] - '0');
  return negative ? -value : value;
}

}  // namespace

std::optional<BlockAddress> parseBlockAddress(const AddressText& text) {
  const auto first = readDecimal(text, FIRST_GATE_OFFSET, FIRST_GATE_WIDTH);
  if (!first || *first < 0 || *first >= static_cast<std::int32_t>(GATE_TABLE_SIZE)) {
    return std::nullopt;
  }
  const auto count = readDecimal(text, COUNT_OFFSET, COUNT_WIDTH);
  if (!count || *count > static_cast<std::int32_t>(BLOCK_MAX_GATES)) return std::nullopt;
  return BlockAddress{*first, *count};
}

}  // namespace dedado
