#include "address/bulk_addresses.h"

#include <cstring>

#include "address/block_address.h"
#include "address/rtu_lookup.h"

namespace dedado {

namespace {
constexpr std::size_t POLL_NAME_START = 2;
}  // namespace

std::int32_t compilePollAddress(AddressData& data, AddressText& text) {
  data.kind = KIND_POLL;
  // The working copy is padded with blanks, so "!!RTU1" ends its name at the padding; a text
  // that fills the whole copy without a blank has no end to its name.
  auto* blank = static_cast<char*>(std::memchr(text.data(), ' ', ADDRESS_TEXT_MAX));
  if (blank == nullptr) return VPI_REJECT;
  *blank = '\0';
  const auto node = resolveRtuName(text.data() + POLL_NAME_START);
  if (!node) return VPI_REJECT;
  data.rtuAddress = *node;
  return VPI_DONE;
}

std::int32_t compileBlockAddress(const VpiState& state, AddressData& data,
                                 const AddressText& text) {
  data.kind = KIND_BLOCK;
  const auto block = parseBlockAddress(text);
  if (!block) return VPI_REJECT;
  data.rtuAddress = load(state.gates[static_cast<std::size_t>(block->firstGate)].rtuAddress);
  data.key = blockKey(*block);
  return VPI_DONE;
}

}  // namespace dedado
