#pragma once
// The layout of an alarm message body, read without touching the instance block or calling out:
// the decoder applies what this yields.
//
//   byte 0   0: alarm records follow; otherwise an RER code stands in byte 1 instead
//   byte 1   the number of records (0 to 255), or the RER code
//   byte 2+  the records, packed
//
// A record: rtuAddress, dbVersion, msd, alarmFlags (u16 each), one byte not interpreted, the RTU
// time stamp (5 bytes), then by alarmFlags
//   logical (ALM_LOGICAL): 6 bytes not interpreted, and the status byte with ALM_STATUS;
//   analog:                the float value, 6 bytes not interpreted, and with ALM_STATUS 4 more
//                          bytes not interpreted and the status byte;
// then two NUL-terminated texts: the signal's name and a text not interpreted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "receive/rtu_time.h"

namespace dedado {

inline constexpr std::uint16_t ALM_STATUS = 0x0004;   // the record carries a status byte
inline constexpr std::uint16_t ALM_STATE = 0x0080;    // state of a logical alarm
inline constexpr std::uint16_t ALM_UNTIMED = 0x0400;  // handed over without the time stamp
inline constexpr std::uint16_t ALM_LOGICAL = 0x4000;  // logical alarm: no value field

struct AlarmMessageHead {
  std::uint8_t rerFlag = 0;           // byte 0: not 0 for an RER message
  std::uint8_t countOrCode = 0;       // byte 1
  std::uint16_t firstRtuAddress = 0;  // bytes 2 and 3: the first record's RTU (0 when absent)
};

struct AlarmRecord {
  std::uint16_t rtuAddress = 0;
  std::uint16_t dbVersion = 0;
  std::uint16_t msd = 0;
  std::uint16_t alarmFlags = 0;
  RtuTime time;
  // The 4 value bytes as a little-endian word: an analog alarm's float as sent; a logical
  // alarm's state (0 or 1) in the upper half, the lower half 0.
  std::uint32_t value = 0;
  std::optional<std::uint8_t> statusByte;  // with ALM_STATUS
  // The signal's name. It lies in the body and a NUL follows it there, so `name.data()` is a C
  // string for as long as the body lives.
  std::string_view name;
};

// Receives the records of one message, in order.
class AlarmRecordSink {
 public:
  virtual void onAlarmRecord(const AlarmRecord& record) = 0;

 protected:
  AlarmRecordSink() = default;
  AlarmRecordSink(const AlarmRecordSink&) = default;
  AlarmRecordSink& operator=(const AlarmRecordSink&) = default;
  ~AlarmRecordSink() = default;
};

struct AlarmRecordsParsed {
  std::uint8_t announced = 0;  // the count the message gave
  std::uint8_t delivered = 0;  // records handed to the sink
  bool cut = false;  // a record ran past the end of the body and was dropped with the rest
};

// The two bytes that open every alarm body and the first record's RTU; none when the body is
// shorter than 2 bytes.
std::optional<AlarmMessageHead> readAlarmHead(std::span<const std::uint8_t> body);

// Hands each of the `count` records that follow the head to the sink. A record is handed over
// only whole: one whose fixed part or texts would run past the end of the body (a text with no
// NUL before the end, as in the 0xFF fill of the receive buffer) ends the parse there.
AlarmRecordsParsed parseAlarmRecords(std::span<const std::uint8_t> body, std::uint8_t count,
                                     AlarmRecordSink& sink);

// The gate's flags from an alarm's status byte: its Q bit (bit 2) copied into bit 7, where the
// driver keeps Q, and FLAG_HAS_VALUE set.
constexpr std::uint8_t alarmFlagsOf(std::uint8_t statusByte) {
  const std::uint8_t q = (statusByte & 0x04) != 0 ? 0x80 : 0x00;
  return static_cast<std::uint8_t>((statusByte & 0x7F) | q | 0x01);
}

}  // namespace dedado
