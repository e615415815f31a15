#pragma once
// The data of the requests sent to RTUs. Every builder writes through a bounds-checked writer and
// reports whether the whole request fitted: a request that does not fit its buffer is refused by
// the caller, never sent cut short.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "state/vpi_state.h"
#include "wire/cursor.h"

namespace dedado {

// Opcodes, the first data byte of every request.
inline constexpr std::uint8_t OP_READ_BY_MSD = 0x00;
inline constexpr std::uint8_t OP_READ_BY_NAME = 0x04;
inline constexpr std::uint8_t OP_WRITE_BY_MSD = 0x80;
inline constexpr std::uint8_t OP_WRITE_BY_NAME = 0x84;

// Write codes: the byte after the signal's MSD or name.
inline constexpr std::uint8_t WR_A_SET = 0x01;
inline constexpr std::uint8_t WR_A_CLEAR = 0x02;
inline constexpr std::uint8_t WR_C_SET = 0x03;
inline constexpr std::uint8_t WR_C_CLEAR = 0x04;
inline constexpr std::uint8_t WR_M_SET = 0x05;
inline constexpr std::uint8_t WR_M_CLEAR = 0x06;
inline constexpr std::uint8_t WR_Q_SET = 0x07;
inline constexpr std::uint8_t WR_Q_CLEAR = 0x08;
inline constexpr std::uint8_t WR_LOGICAL_ON = 0x09;
inline constexpr std::uint8_t WR_LOGICAL_OFF = 0x0A;
inline constexpr std::uint8_t WR_ANALOG = 0x0B;

// Field selects: 0xC0 asks for type and value; 0xD0 also for MSD and database version.
inline constexpr std::uint8_t SELECT_VALUE = 0xC0;
inline constexpr std::uint8_t SELECT_VALUE_MSD_VERSION = 0xD0;
inline constexpr std::uint8_t SECURITY_LEVEL = 0xFF;

inline constexpr std::size_t ANALOG_VALUE_SIZE = 4;

// Room for the largest request of each kind (the longest address the compiler accepts is 28
// characters, so a signal name is shorter still).
inline constexpr std::size_t SINGLE_BY_NAME_BUFFER = ADDRESS_TEXT_MAX + 9;
inline constexpr std::size_t SINGLE_BY_MSD_BUFFER = 12;
inline constexpr std::size_t BLOCK_READ_BUFFER = 7 + 2 * BLOCK_MAX_GATES;
inline constexpr std::size_t POLL_PACKET_BUFFER = 300;
inline constexpr std::size_t POLL_NAMES_CLOSE_AFTER = 200;  // a packet closes once past this

// Read by MSD: 00 01 C0, dbVersion, FF, count, the MSDs.
[[nodiscard]] bool buildReadByMsd(wire::Writer& out, std::uint16_t dbVersion,
                                  std::span<const std::uint16_t> msds);

// Read by name: 04 03 D0 01 FF, count, the names each with a NUL. A poll packet is built name by
// name: begin, append each name, then finish with the count.
inline constexpr std::size_t READ_BY_NAME_HEAD_SIZE = 6;
inline constexpr std::size_t READ_BY_NAME_COUNT_OFFSET = 5;
[[nodiscard]] bool beginReadByName(wire::Writer& out);
[[nodiscard]] bool appendName(wire::Writer& out, std::string_view name);
[[nodiscard]] bool finishReadByName(wire::Writer& out, std::uint8_t count);
[[nodiscard]] bool buildReadByName(wire::Writer& out, std::string_view name);

// Write by MSD: 80, dbVersion, FF, 01, msd, code, and the 4 value bytes after WR_ANALOG.
// Write by name: 84, FF, 01, name, NUL, code, and the 4 value bytes after WR_ANALOG.
// `analogValue` is the value cell's 4 bytes in memory order; it is sent only with WR_ANALOG.
[[nodiscard]] bool buildWriteByMsd(wire::Writer& out, std::uint16_t dbVersion, std::uint16_t msd,
                                   std::uint8_t code,
                                   std::span<const std::uint8_t, ANALOG_VALUE_SIZE> analogValue);
[[nodiscard]] bool buildWriteByName(wire::Writer& out, std::string_view name, std::uint8_t code,
                                    std::span<const std::uint8_t, ANALOG_VALUE_SIZE> analogValue);

// RBE messages to an RTU, by their first byte: the acknowledgement of a report (08 01, rbeSeq)
// and the init request (03 01, the rate in tenths of a second, 01, the mode, 00 00 03).
inline constexpr std::uint8_t RBE_ACK_CODE = 0x08;
inline constexpr std::uint8_t RBE_INIT_CODE = 0x03;
inline constexpr std::size_t RBE_ACK_SIZE = 3;
inline constexpr std::size_t RBE_INIT_SIZE = 9;
[[nodiscard]] bool buildRbeAck(wire::Writer& out, std::uint8_t sequence);
[[nodiscard]] bool buildRbeInit(wire::Writer& out, std::uint16_t rate, std::uint8_t mode);

}  // namespace dedado
