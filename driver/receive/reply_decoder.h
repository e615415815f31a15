#pragma once
// Replies of the RTUs to reads and writes: values, status flags and, for requests by name, the
// MSD and database version of each signal, stored into the gate table and handed to the host.
// A reply without elements, or the RTU's refusal of a written value, ends the waiting write.

#include <cstdint>
#include <span>

#include "state/vpi_state.h"

namespace dedado {

// replyFlags: every element begins with an error byte.
inline constexpr std::uint8_t REPLY_ERROR_BYTES = 0x80;
// The error code with which an RTU refuses a written value.
inline constexpr std::uint8_t REPLY_ERR_MI = 6;

// Data types: bits 0 and 1 of an element's type byte.
inline constexpr std::uint8_t DT_MASK = 0x03;
inline constexpr std::uint8_t DT_LOGICAL = 0;
inline constexpr std::uint8_t DT_ILLEGAL = 1;
inline constexpr std::uint8_t DT_ANALOG = 2;
inline constexpr std::uint8_t DT_STRING = 3;

// Decodes the reply in `rxHeader` and `rxData`.
void decodeReply(VpiState& state);

// Decodes the reply whose body is `body`, for the msgId of `rxHeader`. Nothing is read beyond
// the end of `body`: an element cut by it ends the decode, logged, with the element unused.
void decodeReply(VpiState& state, std::span<const std::uint8_t> body);

}  // namespace dedado
