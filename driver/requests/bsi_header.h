#pragma once
// The 20-byte header of every message exchanged with OpenBSI, packed and little-endian (two of
// its 16-bit fields stand at odd offsets), read and written field by field.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dedado {

inline constexpr std::uint16_t BSI_HEADER_LENGTH = 20;
inline constexpr std::uint8_t BSI_HEADER_FORMAT = 1;

inline constexpr std::uint8_t FN_RDB = 0xA0;
inline constexpr std::uint8_t FN_RBE = 0xA2;

inline constexpr std::uint16_t MSG_ID_RBE = 0xFFFF;  // RBE acknowledgement and init request

// Received message types.
inline constexpr std::uint16_t MSG_RDB_REPLY = 0xFE60;
inline constexpr std::uint16_t MSG_ALARM = 0xFEF1;
inline constexpr std::uint16_t MSG_RBE = 0xFEF2;
inline constexpr std::uint16_t MSG_BSI_SHUTDOWN = 0xFF01;
inline constexpr std::uint16_t MSG_TIMESYNC_DONE = 0xFF84;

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
