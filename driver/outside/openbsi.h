#pragma once
// Calls into the OpenBSI client library (BSI32). Every result is a 32-bit integer.

#include <cstddef>
#include <cstdint>

#include "outside/calling_conventions.h"

extern "C" {
std::int32_t DEDADO_OPENBSI_CALL BSIRegisterMEX(std::int32_t minusOne, std::int32_t sixtyFour,
                                                std::int32_t hundred, const char* name);
std::int32_t DEDADO_OPENBSI_CALL BSIUNRegisterMEX(void);
std::int32_t DEDADO_OPENBSI_CALL BSINetFileVer(std::uint16_t* first, std::uint16_t* second);
std::int32_t DEDADO_OPENBSI_CALL BSINetNodeByName(const char* name, void* nodeInfo);
std::int32_t DEDADO_OPENBSI_CALL BSISendData(const void* data, std::int32_t length,
                                             const void* header);
std::int32_t DEDADO_OPENBSI_CALL BSIReceiveData(void* data, std::int32_t size, void* header);
std::int32_t DEDADO_OPENBSI_CALL BSIRouteAlarms(std::int32_t on);
std::int32_t DEDADO_OPENBSI_CALL BSIRouteRBE(std::int32_t on);
std::int32_t DEDADO_OPENBSI_CALL BSIAlmThrottle(std::int32_t zero);
std::int32_t DEDADO_OPENBSI_CALL BSIGetBuffStats(void* stats);
std::int32_t DEDADO_OPENBSI_CALL BSIForceTimeSync(void);
}

namespace dedado {

// The 20-byte header of every message exchanged with OpenBSI, and the message types and functions
// it carries.
inline constexpr std::size_t BSI_HEADER_LENGTH = 20;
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

// A received message has no length of its own: its body is the buffer of this size.
inline constexpr std::size_t RX_DATA_SIZE = 256;

}  // namespace dedado

namespace dedado::bsi {

// BSISendData
inline constexpr std::int32_t BSI_SEND_OK = 1;
inline constexpr std::int32_t BSI_NO_BUFFER = -105;
inline constexpr std::int32_t BSI_SEND_FAILED_118 = -118;  // told apart by the block read

// BSIReceiveData
inline constexpr std::int32_t RX_MESSAGE = 1;
inline constexpr std::int32_t RX_EMPTY = 2;
inline constexpr std::int32_t RX_TIMEOUT = -106;
inline constexpr std::int32_t RX_COMM_ERROR = -110;

// The driver registers with OpenBSI twice, start-up under one name and the receive thread under
// another, each time with the same three arguments before the name. OpenBSI gives them their
// meaning; the driver relies on none of it beyond the result.
inline std::int32_t registerDriverMex(const char* name) {
  return BSIRegisterMEX(-1, 64, 100, name);
}

// BsiNodeInfo: 60 bytes; the caller sets infoLength, then reads nodeAddress (unaligned).
inline constexpr std::size_t NODE_INFO_SIZE = 60;
inline constexpr std::size_t NODE_INFO_LENGTH_OFFSET = 0;
inline constexpr std::size_t NODE_INFO_ADDRESS_OFFSET = 3;

// BsiBuffStats: 14 bytes; the caller sets statsLength, then reads pendingMsgs (signed).
inline constexpr std::size_t BUFF_STATS_SIZE = 14;
inline constexpr std::size_t BUFF_STATS_LENGTH_OFFSET = 0;
inline constexpr std::size_t BUFF_STATS_PENDING_OFFSET = 10;

}  // namespace dedado::bsi
