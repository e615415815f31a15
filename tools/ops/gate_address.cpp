/*
 * Splits a gate's address text into the RTU name it names and an optional signal, both upper-cased
 * so they can be compared whatever case the address was written in.
 */
#include "ops/gate_address.h"

#include <cctype>

namespace dedado::tools {

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::optional<NamedByAddress> namedByAddress(const std::string& address) {
  std::string text = address;
  // "!!pump1 poll" gives RTU "PUMP1" and no signal; the name runs to the first blank, or to the
  // end when there is none.
  if (text.starts_with("!!")) {
    text = text.substr(2);
    return NamedByAddress{upperCase(text.substr(0, text.find(' '))), std::nullopt};
  }
  // A "!" followed by M, A, C or Q, in either case, is dropped; any other letter there means the
  // address names nothing. For example, "!apump1:flow  " gives RTU "PUMP1" and signal "FLOW".
  if (text.size() >= 2 && text[0] == '!') {
    const char form = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    if (form != 'M' && form != 'A' && form != 'C' && form != 'Q') return std::nullopt;
    text = text.substr(2);
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  // The driver pads the text with blanks: trailing ones are no part of the signal's name.
  std::string signal = text.substr(colon + 1);
  while (!signal.empty() && signal.back() == ' ') signal.pop_back();
  return NamedByAddress{upperCase(text.substr(0, colon)), upperCase(signal)};
}

}  // namespace dedado::tools
