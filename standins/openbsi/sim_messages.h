#pragma once
// The unsolicited messages a simulated RTU sends, laid out from the RTU's side: RBE reports
// (function 0x85) and re-initialisation requests (0x82), alarm messages with their RTU time
// stamps, and RER codes.

#include <cstdint>
#include <string>
#include <vector>

#include "openbsi/sim_model.h"

namespace standin::sim {

inline constexpr std::uint8_t RBE_FC_REINIT = 0x82;
inline constexpr std::uint8_t RBE_FC_REPORT = 0x85;
inline constexpr std::uint8_t RBE_NAMES = 0x02;
inline constexpr std::uint8_t RBE_ANALOG = 0x02;
inline constexpr std::uint8_t RBE_LOGICAL_ON = 0x80;

inline constexpr std::uint16_t ALM_STATUS = 0x0004;
inline constexpr std::uint16_t ALM_STATE = 0x0080;
inline constexpr std::uint16_t ALM_UNTIMED = 0x0400;
inline constexpr std::uint16_t ALM_LOGICAL = 0x4000;

// Status byte of an alarm record: M, C and A where the type byte has them, Q in bit 2.
inline constexpr std::uint8_t ALARM_STATUS_Q = 0x04;

inline constexpr std::size_t MAX_MESSAGE = 256;

// The RTU clock's reading: day 1 is 1 January 1977; 4-second units since midnight; 20 ms ticks.
struct RtuTime {
  std::uint16_t dayNumber = 0;
  std::uint16_t timeOfDay = 0;
  std::uint8_t ticks = 0;
};

RtuTime rtuTimeAt(const CivilTime& start, std::uint64_t virtualMilliseconds);

// Status byte of an RBE element: analog bit, M C A bits, and bit 7 the logical state (analog: Q).
std::uint8_t rbeStatus(const Signal& signal);

// The reports that carry `signals` (in order), as few messages as fit in MAX_MESSAGE bytes each;
// `sequence` is the first message's rbeSeq and is advanced by one per message. `carried`, when
// given, gets the signals each message holds, one list per message.
std::vector<std::vector<std::uint8_t>> encodeRbeReports(
    const RtuConfig& rtu, const std::vector<std::size_t>& signals, RtuTime time,
    std::uint8_t& sequence, std::vector<std::vector<std::size_t>>* carried = nullptr);

std::vector<std::uint8_t> encodeRbeReinit();

// One alarm of a signal, as it stood when raised.
struct AlarmRecord {
  std::size_t signal = 0;
  std::string text;  // the record's second text: what happened ("HIGH", "ON" ...)
  RtuTime time;
};

// Alarm messages carrying `records`, several to a message within MAX_MESSAGE bytes. `carried`,
// when given, gets the signals each message holds, one list per message.
std::vector<std::vector<std::uint8_t>> encodeAlarms(
    const RtuConfig& rtu, const std::vector<AlarmRecord>& records,
    std::vector<std::vector<std::size_t>>* carried = nullptr);

std::vector<std::uint8_t> encodeRer(std::uint8_t code);

}  // namespace standin::sim
