#pragma once
// An RTU's answer to a remote database request (function FN_RDB), worked out from the RTU's side:
// reads by MSD and by name with their field-select byte, and writes by MSD and by name with every
// write code. The answer is the reply body; a write changes the database in place.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "openbsi/sim_model.h"

namespace standin::sim {

// Opcodes that open a request.
inline constexpr std::uint8_t OP_READ_BY_MSD = 0x00;
inline constexpr std::uint8_t OP_READ_BY_NAME = 0x04;
inline constexpr std::uint8_t OP_WRITE_BY_MSD = 0x80;
inline constexpr std::uint8_t OP_WRITE_BY_NAME = 0x84;

// Field-select bits of a read: type and value always; MSD and database version with this bit.
inline constexpr std::uint8_t SELECT_MSD_AND_VERSION = 0x10;

// Write codes.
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

// Reply layout.
inline constexpr std::uint8_t REPLY_HAS_ERRORS = 0x80;  // every element begins with an error byte
inline constexpr std::uint8_t TYPE_LOGICAL = 0x00;
inline constexpr std::uint8_t TYPE_ANALOG = 0x02;
inline constexpr std::uint8_t TYPE_BIT_M = 0x10;
inline constexpr std::uint8_t TYPE_BIT_C = 0x20;
inline constexpr std::uint8_t TYPE_BIT_A = 0x40;
inline constexpr std::uint8_t TYPE_BIT_Q = 0x80;

// Element error codes.
inline constexpr std::uint8_t ERR_BAD_REQUEST = 0x01;  // malformed element or unknown write code
inline constexpr std::uint8_t ERR_NO_SUCH_NAME = 0x02;
inline constexpr std::uint8_t ERR_NO_SUCH_MSD = 0x03;
inline constexpr std::uint8_t ERR_STALE_VERSION = 0x04;
inline constexpr std::uint8_t ERR_WRONG_TYPE = 0x05;  // analog code to a logical, or the reverse
inline constexpr std::uint8_t ERR_MI = 0x06;          // the MI refusal of a write

// What the simulated RTU means by an element error code, in a few words; nullptr for a code it
// never sends. Only ERR_MI has a meaning the driver relies on; the others are this simulator's
// own choice of codes.
const char* elementErrorMeaning(std::uint8_t code);

// A reply never exceeds what the receiver's buffer holds; a read lists the elements that fit.
inline constexpr std::size_t MAX_REPLY = 256;

struct RdbAnswer {
  std::vector<std::uint8_t> reply;
  std::vector<std::size_t> changed;  // indices of the signals a write changed, in order
  // What the reply tells, for checkers of the driver: the signal each element of a read's reply
  // carries (nothing for an element refused), and the signals whose write element the RTU took,
  // changed or not.
  std::vector<std::optional<std::size_t>> elements;
  std::vector<std::size_t> taken;
};

// The type byte sent with a signal's value: data type and the M, C, A, Q bits.
std::uint8_t typeByte(const Signal& signal);

// Answers one request. A request that cannot be read to its end (too short, a count beyond the
// data, an unterminated name, an unknown opcode) is answered with a single ERR_BAD_REQUEST.
RdbAnswer answerRdb(RtuConfig& rtu, std::span<const std::uint8_t> request);

}  // namespace standin::sim
