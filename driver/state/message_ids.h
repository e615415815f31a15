#pragma once
// What a request's msgId says, which the RTU hands back unchanged in the header of its answer.
// The low 15 bits name the request's gate (its first gate, for a read of several). A read by
// name sets the top bit as well: the elements of its reply carry each signal's MSD and database
// version after the value. The reply is read by that bit alone, never by what the gate table
// holds when it comes: a late reply (its poll has ended, its gate has learnt an MSD since, another
// host thread reads by MSD during a poll) is read as it was asked for, not shifted by 4 bytes an
// element into the next gates' values.

#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::uint16_t MSG_ID_BY_NAME = 0x8000;
inline constexpr std::uint16_t MSG_ID_GATE_BITS = 0x7FFF;
static_assert(GATE_TABLE_SIZE == MSG_ID_GATE_BITS + 1, "every gate id fits the low 15 bits");

// The one gate whose msgId cannot carry the bit: gate 32767 by name would be 0xFFFF, the msgId of
// the RBE acknowledgement and init request. Its reads keep the plain msgId, and its replies are
// read by what the gate table holds, as every reply was before the bit.
inline constexpr std::uint16_t GATE_WITHOUT_NAME_BIT = MSG_ID_GATE_BITS;

// The msgId of a read by name whose first gate is `gateId`.
constexpr std::uint16_t byNameMsgId(std::uint16_t gateId) {
  return gateId == GATE_WITHOUT_NAME_BIT ? gateId
                                         : static_cast<std::uint16_t>(gateId | MSG_ID_BY_NAME);
}

constexpr bool askedByName(std::uint16_t msgId) {
  return (msgId & MSG_ID_BY_NAME) != 0 && msgId != 0xFFFF;
}

// The gate a msgId names.
constexpr std::uint16_t gateOfMsgId(std::uint16_t msgId) {
  return static_cast<std::uint16_t>(msgId & MSG_ID_GATE_BITS);
}

}  // namespace dedado
