#include "address/compile.h"

#include "address/address_text.h"
#include "address/bulk_addresses.h"
#include "address/signal_address.h"
#include "state/vpi_state.h"

namespace dedado {

namespace {

// The bit kinds by the letter after '!'; -1 for any other letter.
constexpr std::int32_t bitKindOf(char letter) {
  switch (letter) {
    case 'M':
      return KIND_BIT_M;
    case 'A':
      return KIND_BIT_A;
    case 'C':
      return KIND_BIT_C;
    case 'Q':
      return KIND_BIT_Q;
    default:
      return -1;
  }
}

constexpr std::int32_t AUX_VALUE = 255;
constexpr std::int32_t VALUE_BITS_DEFAULT = 16;
}  // namespace

std::int32_t compileAddress(const VpiRequest& request) {
  if (request.state == nullptr || request.data == nullptr) return VPI_REJECT;
  VpiState& state = stateOf(request);
  auto& data = *static_cast<AddressData*>(request.data);

  data.rtuAddress = 0;
  data.kind = KIND_SIGNAL;
  data.aux = AUX_VALUE;
  data.valueBits = VALUE_BITS_DEFAULT;

  // A local of this call: the host may compile the gates of two instances on two threads.
  AddressText text;
  if (!fillAddressText(data.address, text)) return VPI_REJECT;

  if (text[0] != '!') return compileSignalAddress(state, data, text, 0);
  // Already upper-cased: "!m" is "!M".
  if (const std::int32_t bitKind = bitKindOf(text[1]); bitKind >= 0) {
    data.kind = bitKind;
    return compileSignalAddress(state, data, text, BIT_PREFIX_LENGTH);
  }
  switch (text[1]) {
    case '!':
      return compilePollAddress(data, text);
    case 'B':
      return compileBlockAddress(state, data, text);
    case 'T':
      data.kind = KIND_TIMESYNC;  // whatever follows, whatever the gate type
      return VPI_DONE;
    default:
      return VPI_REJECT;
  }
}

}  // namespace dedado
