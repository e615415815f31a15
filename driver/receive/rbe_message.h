#pragma once
// The layout of an RBE message body, read without touching the instance block or calling out:
// the decoder applies what this yields.
//
//   byte 0    function code: RBE_FC_REINIT (nothing else is read) or RBE_FC_REPORT
//   a report: byte 1 not interpreted, rtuAddress (u16), dbVersion (u16), 5 bytes not
//             interpreted, rbeSeq (u8), elementCount (u8), rbeType (u8), then the elements
//   element:  msd (u16), status byte, the float value when the status has RBE_ANALOG, and the
//             NUL-terminated signal name when rbeType has RBE_NAMES.
//
// Elements without names have no terminator: a count that lies runs on into the 0xFF fill of
// the receive buffer, where each element reads as MSD 0xFFFF (which matches no gate), and an
// analog value cut inside its own bytes cannot be told from a whole one (with the fill it reads
// as NaN).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dedado {

inline constexpr std::uint8_t RBE_FC_REINIT = 0x82;
inline constexpr std::uint8_t RBE_FC_REPORT = 0x85;
inline constexpr std::uint8_t RBE_NAMES = 0x02;   // rbeType: every element ends with its name
inline constexpr std::uint8_t RBE_ANALOG = 0x02;  // status: a 4-byte value follows
inline constexpr std::uint8_t RBE_STATE = 0x80;   // status: a logical signal's state

inline constexpr std::size_t RBE_REPORT_HEAD_SIZE = 14;

struct RbeReportHead {
  std::uint16_t rtuAddress = 0;
  std::uint16_t dbVersion = 0;
  std::uint8_t sequence = 0;  // rbeSeq, echoed in the acknowledgement
  std::uint8_t count = 0;
  std::uint8_t type = 0;
};

struct RbeElement {
  std::uint16_t msd = 0;
  std::uint8_t status = 0;
  // The 4 value bytes as a little-endian word: an analog element's float as sent; a logical
  // element's state (bit 7 of the status) in the upper half, the lower half 0.
  std::uint32_t value = 0;
  // The signal's name with RBE_NAMES: it lies in the body and a NUL follows it there, so
  // `name->data()` is a C string for as long as the body lives.
  std::optional<std::string_view> name;
};

// Receives the elements of one report, in order.
class RbeElementSink {
 public:
  virtual void onRbeElement(const RbeElement& element) = 0;

 protected:
  RbeElementSink() = default;
  RbeElementSink(const RbeElementSink&) = default;
  RbeElementSink& operator=(const RbeElementSink&) = default;
  ~RbeElementSink() = default;
};

struct RbeElementsParsed {
  std::uint8_t announced = 0;  // the report's elementCount
  std::uint8_t delivered = 0;  // elements handed to the sink
  bool cut = false;  // an element ran past the end of the body and was dropped with the rest
};

// The fixed part of a report (function code RBE_FC_REPORT); none when the body is shorter.
std::optional<RbeReportHead> readRbeReportHead(std::span<const std::uint8_t> body);

// Hands each of the head's elements to the sink. An element is handed over only whole: one whose
// bytes or name would run past the end of the body ends the parse there.
RbeElementsParsed parseRbeElements(std::span<const std::uint8_t> body, const RbeReportHead& head,
                                   RbeElementSink& sink);

}  // namespace dedado
