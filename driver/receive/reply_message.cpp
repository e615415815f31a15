#include "receive/reply_message.h"

#include "state/vpi_state.h"
#include "wire/cursor.h"

namespace dedado {

namespace {

constexpr std::size_t REPLY_HEAD_SIZE = 2;

enum class Read { WHOLE, REJECTED, CUT };

// One element at the cursor into `element`; nothing of it counts unless it is whole.
Read readElement(wire::Reader& in, bool errorBytes, ReplyWalk& walk, ReplyElement& element) {
  if (errorBytes) {
    element.error = in.u8();
    if (!in.ok()) return Read::CUT;
    if (element.error != 0) return Read::WHOLE;
  }
  element.type = in.u8();
  if (!in.ok()) return Read::CUT;
  const std::uint8_t dataType = element.type & DT_MASK;
  if (dataType == DT_ILLEGAL || dataType == DT_STRING) return Read::REJECTED;

  const bool learns = walk.learns(element.gateId);
  const std::size_t valueSize = dataType == DT_ANALOG ? 4 : 1;
  if (!in.has(valueSize + (learns ? 4 : 0))) return Read::CUT;
  element.raw = dataType == DT_ANALOG ? in.u32() : in.u8();
  if (learns) {
    SignalPlace place;
    place.msd = in.u16();
    place.dbVersion = in.u16();
    element.learnt = place;
  }
  return Read::WHOLE;
}

}  // namespace

std::optional<ReplyHead> readReplyHead(std::span<const std::uint8_t> body) {
  wire::Reader in(body);
  ReplyHead head;
  head.flags = in.u8();
  head.count = in.u8();
  if (!in.ok()) return std::nullopt;
  if (head.errorBytes() && in.has(1)) head.firstError = in.u8();
  return head;
}

ReplyElementsParsed parseReplyElements(std::span<const std::uint8_t> body, const ReplyHead& head,
                                       std::uint16_t firstGate, ReplyWalk& walk,
                                       ReplyElementSink& sink) {
  ReplyElementsParsed parsed;
  wire::Reader in(body);
  in.skip(REPLY_HEAD_SIZE);
  std::uint16_t gateId = firstGate;
  for (std::uint8_t left = head.count; left != 0;) {
    ReplyElement element;
    element.gateId = gateId;
    const Read read = readElement(in, head.errorBytes(), walk, element);
    if (read != Read::WHOLE) {
      parsed.end = read == Read::CUT ? ReplyEnd::CUT : ReplyEnd::REJECTED;
      parsed.lastGate = gateId;
      parsed.rejectedType = static_cast<std::uint8_t>(element.type & DT_MASK);
      parsed.left = left;
      return parsed;
    }
    sink.onReplyElement(element);
    ++parsed.delivered;
    if (--left == 0) break;
    gateId = walk.nextGate(gateId);
    if (gateId == NO_GATE) {
      parsed.end = ReplyEnd::NO_NEXT_GATE;
      return parsed;
    }
  }
  return parsed;
}

}  // namespace dedado
