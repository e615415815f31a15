#pragma once
// What the story needs of a reply to a read or a write: the elements the RTU refused, each with
// its gate and code, in the order the driver meets them. The reply is read with the driver's own
// parse step; the two questions it asks about the gates are answered from what the host knows.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace dedado::tools {

struct RefusedElement {
  std::uint16_t gate = 0;
  std::uint8_t code = 0;  // the RTU's element error code
};

struct ReplyQuestions {
  // The request named its gates (a read by name, an MSD poll's packet): every element carries the
  // signal's MSD and database version after its value.
  bool elementsCarryMsd = false;
  // The gate whose element follows a gate's: the next compiled gate of the same RTU, NO_GATE when
  // there is none.
  std::function<std::uint16_t(std::uint16_t)> nextGate;
};

// The refused elements of the reply `body` (as the driver's receive buffer holds it: the message,
// then the buffer's fill) to the request for gate `firstGate`.
std::vector<RefusedElement> refusalsInReply(std::span<const std::uint8_t> body,
                                            std::uint16_t firstGate, const ReplyQuestions& ask);

}  // namespace dedado::tools
