#include "story/reply_facts.h"

#include "receive/reply_decoder.h"
#include "wire/cursor.h"

namespace dedado::tools {

ReplyRefusals refusalsInReply(std::span<const std::uint8_t> body, bool elementsCarryMsd) {
  ReplyRefusals refusals;
  wire::Reader in(body);
  const std::uint8_t flags = in.u8();
  std::uint8_t count = in.u8();
  if (!in.ok() || count == 0) return refusals;  // cut short, or a write's confirmation
  const bool errorBytes = (flags & REPLY_ERROR_BYTES) != 0;
  if (errorBytes && body.size() > 2 && body[2] == REPLY_ERR_MI) {
    refusals.codes.push_back(REPLY_ERR_MI);
    return refusals;
  }
  for (; count != 0; --count) {
    if (errorBytes) {
      const std::uint8_t error = in.u8();
      if (!in.ok()) break;
      if (error != 0) {
        refusals.codes.push_back(error);
        continue;
      }
    }
    const std::uint8_t dataType = in.u8() & DT_MASK;
    if (!in.ok() || dataType == DT_ILLEGAL || dataType == DT_STRING) break;
    const std::size_t valueSize = dataType == DT_ANALOG ? 4 : 1;
    if (!in.skip(valueSize + (elementsCarryMsd ? 4 : 0))) break;
  }
  return refusals;
}

}  // namespace dedado::tools
