/*
 * Reads RBE report bodies without touching driver state. readRbeReportHead takes the fixed head,
 * and parseRbeElements starts a second reader after it and hands each element, in order, to the
 * sink until the announced count is met or an element runs past the body.
 */
#include "receive/rbe_message.h"

#include "state/gate_slot.h"
#include "wire/cursor.h"

namespace dedado {

namespace {

constexpr std::size_t REPORT_SPARE_AFTER_VERSION = 5;

std::optional<RbeElement> readElement(wire::Reader& in, bool names) {
  RbeElement element;
  element.msd = in.u16();
  element.status = in.u8();
  if ((element.status & RBE_ANALOG) != 0) {
    element.value = in.u32();
  } else {
    // Example: status 0x80 gives withLogical(0, 1), which puts the state in the upper half.
    element.value = withLogical(0, (element.status & RBE_STATE) != 0 ? 1 : 0);
  }
  if (names) element.name = in.cstring();
  if (!in.ok()) return std::nullopt;
  return element;
}

}  // namespace

std::optional<RbeReportHead> readRbeReportHead(std::span<const std::uint8_t> body) {
  wire::Reader in(body);
  in.skip(2);  // function code and a byte not interpreted
  RbeReportHead head;
  head.rtuAddress = in.u16();
  head.dbVersion = in.u16();
  // With the 2 bytes skipped first, 2+2+5+1+1+1 make the 14 bytes of RBE_REPORT_HEAD_SIZE that
  // parseRbeElements skips.
  in.skip(REPORT_SPARE_AFTER_VERSION);
  head.sequence = in.u8();
  head.count = in.u8();
  head.type = in.u8();
  if (!in.ok()) return std::nullopt;
  return head;
}

RbeElementsParsed parseRbeElements(std::span<const std::uint8_t> body, const RbeReportHead& head,
                                   RbeElementSink& sink) {
  RbeElementsParsed parsed;
  parsed.announced = head.count;
  wire::Reader in(body);
  in.skip(RBE_REPORT_HEAD_SIZE);
  const bool names = (head.type & RBE_NAMES) != 0;
  while (parsed.delivered < head.count) {
    const auto element = readElement(in, names);
    if (!element) {
      parsed.cut = true;
      break;
    }
    sink.onRbeElement(*element);
    ++parsed.delivered;
  }
  return parsed;
}

}  // namespace dedado
