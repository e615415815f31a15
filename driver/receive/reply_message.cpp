/*
 * Reads a reply's flags and element count, and the first element's error byte when the flags
 * announce one and the body still holds it.
 */
#include "receive/reply_message.h"

namespace dedado {

std::optional<ReplyHead> readReplyHead(std::span<const std::uint8_t> body) {
  wire::Reader in(body);
  ReplyHead head;
  head.flags = in.u8();
  head.count = in.u8();
  if (!in.ok()) return std::nullopt;
  if (head.errorBytes() && in.has(1)) head.firstError = in.u8();
  return head;
}

}  // namespace dedado
