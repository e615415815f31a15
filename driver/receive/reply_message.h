#pragma once
// The layout of a reply body, read without touching the instance block or calling out: the apply
// step stores what this yields.
//
//   byte 0   replyFlags: REPLY_ERROR_BYTES, every element begins with an error byte
//   byte 1   the number of elements; 0 answers a write: the RTU took the value
//   byte 2+  the elements, one per gate: the first for the gate the msgId names, each further one
//            for the next gate of the same RTU
//
// An element: with REPLY_ERROR_BYTES an error byte (not 0: the RTU's code for the gate's signal,
// and nothing more of the element follows), then a type byte (data type in bits 0 and 1, the
// signal's status bits above), the value (4 bytes, a float, for DT_ANALOG; 1 byte, the state, for
// DT_LOGICAL) and, for a gate that learns its MSD, the MSD and the database version (u16 each).
// A data type of DT_ILLEGAL or DT_STRING ends the reply.
//
// The layout of an element depends on its gate: whether the gate learns its MSD (the request
// named it) and which gate comes next. The parse step asks those two questions of a walk.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "state/vpi_state.h"
#include "wire/cursor.h"

namespace dedado {

inline constexpr std::uint8_t REPLY_ERROR_BYTES = 0x80;
// The error code with which an RTU refuses a written value.
inline constexpr std::uint8_t REPLY_ERR_MI = 6;

// Data types: bits 0 and 1 of an element's type byte.
inline constexpr std::uint8_t DT_MASK = 0x03;
inline constexpr std::uint8_t DT_LOGICAL = 0;
inline constexpr std::uint8_t DT_ILLEGAL = 1;
inline constexpr std::uint8_t DT_ANALOG = 2;
inline constexpr std::uint8_t DT_STRING = 3;

struct ReplyHead {
  std::uint8_t flags = 0;
  std::uint8_t count = 0;
  // The first element's error byte, when elements carry error bytes and the body holds one.
  std::optional<std::uint8_t> firstError;

  [[nodiscard]] bool errorBytes() const { return (flags & REPLY_ERROR_BYTES) != 0; }
};

// Where a signal lives in one version of its RTU's database.
struct SignalPlace {
  std::uint16_t msd = 0;
  std::uint16_t dbVersion = 0;
};

struct ReplyElement {
  std::uint16_t gateId = 0;
  // Not 0: the RTU's code for the gate's signal (no such name, no such MSD, a database version
  // that is not the RTU's ...); nothing else of the element is set.
  std::uint8_t error = 0;
  std::uint8_t type = 0;  // the type byte: DT_ANALOG or DT_LOGICAL and the status bits
  // DT_ANALOG: the float's 4 bytes as a little-endian word; DT_LOGICAL: the state byte.
  std::uint32_t raw = 0;
  std::optional<SignalPlace> learnt;  // for a gate that learns its MSD
};

// The questions an element's layout depends on, answered by whoever knows the gates, and the sink
// that receives each element whole (one object may be both):
//   bool walk.learns(gateId)      whether the RTU sends the gate's MSD and database version after
//                                 its value
//   std::uint16_t walk.nextGate(gateId)
//                                 the gate whose element follows the gate's; NO_GATE (0xFFFF) when
//                                 there is none
//   void sink.onReplyElement(const ReplyElement&)
// The parse step is a template on the two, so that a decode of 35 elements makes no indirect call.
template <typename W>
concept ReplyWalk = requires(W walk, std::uint16_t gateId) {
  { walk.learns(gateId) } -> std::same_as<bool>;
  { walk.nextGate(gateId) } -> std::same_as<std::uint16_t>;
};
template <typename S>
concept ReplyElementSink = requires(S sink, const ReplyElement& element) {
  sink.onReplyElement(element);
};

enum class ReplyEnd {
  ALL,           // every element the head announced was handed over
  NO_NEXT_GATE,  // elements were left, but no gate for the next
  REJECTED,      // an element of DT_ILLEGAL or DT_STRING ended the reply
  CUT,           // an element ran past the end of the body and was dropped with the rest
};

struct ReplyElementsParsed {
  ReplyEnd end = ReplyEnd::ALL;
  std::uint8_t delivered = 0;
  // REJECTED, CUT: the gate whose element ended the reply, its data type (REJECTED) and the
  // elements left with it (CUT).
  std::uint16_t lastGate = 0;
  std::uint8_t rejectedType = 0;
  std::uint8_t left = 0;
};

// The two bytes that open every reply, and the first element's error byte; none when the body is
// shorter than 2 bytes.
std::optional<ReplyHead> readReplyHead(std::span<const std::uint8_t> body);

namespace reply_detail {

enum class Read { WHOLE, REJECTED, CUT };

// The error byte and the type byte of the element at the cursor; WHOLE with `element.error` set
// for a refused element, WHOLE with `element.type` set for one whose value follows.
inline Read readElementHead(wire::Reader& in, bool errorBytes, ReplyElement& element) {
  if (errorBytes) {
    element.error = in.u8();
    if (!in.ok()) return Read::CUT;
    if (element.error != 0) return Read::WHOLE;
  }
  element.type = in.u8();
  if (!in.ok()) return Read::CUT;
  const std::uint8_t dataType = element.type & DT_MASK;
  if (dataType == DT_ILLEGAL || dataType == DT_STRING) return Read::REJECTED;
  return Read::WHOLE;
}

// The value and, for a gate that learns, the MSD and the database version.
inline Read readElementValue(wire::Reader& in, bool learns, ReplyElement& element) {
  const bool analog = (element.type & DT_MASK) == DT_ANALOG;
  const std::size_t valueSize = analog ? 4 : 1;
  if (!in.has(valueSize + (learns ? 4 : 0))) return Read::CUT;
  element.raw = analog ? in.u32() : in.u8();
  if (learns) {
    SignalPlace place;
    place.msd = in.u16();
    place.dbVersion = in.u16();
    element.learnt = place;
  }
  return Read::WHOLE;
}

inline constexpr std::size_t REPLY_HEAD_SIZE = 2;

}  // namespace reply_detail

// Hands each of the head's elements to the sink, the first for `firstGate` and each further one
// for the gate the walk names next. An element is handed over only whole.
template <ReplyWalk Walk, ReplyElementSink Sink>
ReplyElementsParsed parseReplyElements(std::span<const std::uint8_t> body, const ReplyHead& head,
                                       std::uint16_t firstGate, Walk& walk, Sink& sink) {
  using reply_detail::Read;
  ReplyElementsParsed parsed;
  wire::Reader in(body);
  in.skip(reply_detail::REPLY_HEAD_SIZE);
  std::uint16_t gateId = firstGate;
  for (std::uint8_t left = head.count; left != 0;) {
    ReplyElement element;
    element.gateId = gateId;
    Read read = reply_detail::readElementHead(in, head.errorBytes(), element);
    if (read == Read::WHOLE && element.error == 0) {
      read = reply_detail::readElementValue(in, walk.learns(gateId), element);
    }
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
