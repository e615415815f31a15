#include "address/address_text.h"

namespace dedado {

bool fillAddressText(const char* text, AddressText& copy) {
  if (text == nullptr) return false;
  std::size_t length = 0;
  for (; length < ADDRESS_TEXT_MAX && text[length] != '\0'; ++length) {
    copy[length] = upperCased(text[length]);
  }
  if (text[length] != '\0') return false;  // a character beyond the last one the copy holds
  for (std::size_t i = length; i < ADDRESS_TEXT_MAX; ++i) copy[i] = ' ';
  copy[ADDRESS_TEXT_MAX] = '\0';
  return true;
}

}  // namespace dedado
