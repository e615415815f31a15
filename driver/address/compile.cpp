#include "address/compile.h"

#include "address/address_text.h"
#include "address/bulk_addresses.h"
#include "address/signal_address.h"
#include "state/vpi_state.h"

namespace dedado {

namespace {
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
  switch (text[1]) {  // already upper-cased: "!m" is "!M"
    case '!':
      return compilePollAddress(data, text);
    case 'B':
      return compileBlockAddress(state, data, text);
    case 'M':
      data.kind = KIND_BIT_M;
      return compileSignalAddress(state, data, text, BIT_PREFIX_LENGTH);
    case 'A':
      data.kind = KIND_BIT_A;
      return compileSignalAddress(state, data, text, BIT_PREFIX_LENGTH);
    case 'C':
      data.kind = KIND_BIT_C;
      return compileSignalAddress(state, data, text, BIT_PREFIX_LENGTH);
    case 'Q':
      data.kind = KIND_BIT_Q;
      return compileSignalAddress(state, data, text, BIT_PREFIX_LENGTH);
    case 'T':
      data.kind = KIND_TIMESYNC;  // whatever follows, whatever the gate type
      return VPI_DONE;
    default:
      return VPI_REJECT;
  }
}

}  // namespace dedado
