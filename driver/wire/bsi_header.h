#pragma once
// The 20-byte header of every message exchanged with OpenBSI, packed and little-endian (two of
// its 16-bit fields stand at odd offsets), read and written field by field.

#include <cstddef>
#include <cstdint>
#include <span>

#include "outside/openbsi.h"

namespace dedado {

// The fields a sender sets. msgType and the reserved bytes 13 to 19 are never given a value by
// a sender; the encoder writes them as zero so that no stale byte leaves the driver.
struct OutgoingHeader {
  std::uint16_t rtuAddress = 0;
  std::uint8_t function = FN_RDB;
  std::uint16_t msgId = 0;
  std::uint8_t netFileVersion = 0;
  std::uint16_t replyExpected = 1;
};

void encodeBsiHeader(const OutgoingHeader& header, std::span<std::uint8_t, BSI_HEADER_LENGTH> out);

// The fields the receive path reads from a received header.
struct ReceivedHeader {
  std::uint16_t rtuAddress;
  std::uint16_t msgId;
  std::uint16_t msgType;
};

ReceivedHeader decodeBsiHeader(std::span<const std::uint8_t, BSI_HEADER_LENGTH> in);

// Sets headerLength before each receive.
void prepareReceiveHeader(std::span<std::uint8_t, BSI_HEADER_LENGTH> header);

}  // namespace dedado
