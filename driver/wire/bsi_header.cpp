/*
 * Encodes outgoing OpenBSI headers field by field in wire order, reads back the three fields the
 * receive path needs, and stamps the length before each receive.
 */
#include "wire/bsi_header.h"

#include <algorithm>

#include "wire/cursor.h"

namespace dedado {

void encodeBsiHeader(const OutgoingHeader& header, std::span<std::uint8_t, BSI_HEADER_LENGTH> out) {
  // The writer stops after byte 12, so this fill is what zeroes bytes 13 to 19.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  wire::Writer w(out);
  w.u16(static_cast<std::uint16_t>(BSI_HEADER_LENGTH))
      .u8(BSI_HEADER_FORMAT)
      .u16(header.rtuAddress)
      .u8(header.function)
      .u16(header.msgId)
      .u16(0)  // msgType: not set on the way out
      .u8(header.netFileVersion)
      .u16(header.replyExpected);
}

ReceivedHeader decodeBsiHeader(std::span<const std::uint8_t, BSI_HEADER_LENGTH> in) {
  // Offsets 3, 6 and 8 are where the encoder places rtuAddress, msgId and msgType.
  return {wire::loadU16(&in[3]), wire::loadU16(&in[6]), wire::loadU16(&in[8])};
}

void prepareReceiveHeader(std::span<std::uint8_t, BSI_HEADER_LENGTH> header) {
  wire::storeU16(header.data(), static_cast<std::uint16_t>(BSI_HEADER_LENGTH));
}

}  // namespace dedado
