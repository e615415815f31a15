#pragma once
// What the story needs of a reply to a read or a write: the element error codes of the elements
// the RTU refused, in the order the driver meets them. This is the one place the story reads a
// reply's elements; it walks them as the driver's reply decoder does, with the decoder's own
// names, and gives way to the driver's reply parse step once there is one.

#include <cstdint>
#include <span>
#include <vector>

namespace dedado::tools {

struct ReplyRefusals {
  std::vector<std::uint8_t> codes;  // one per refused element, in order
};

// The refusals in the reply `body` (as the driver's receive buffer holds it: the message, then
// the buffer's fill). `elementsCarryMsd`: the request was by name, so that each element carries
// the signal's MSD and database version after its value.
ReplyRefusals refusalsInReply(std::span<const std::uint8_t> body, bool elementsCarryMsd);

}  // namespace dedado::tools
