#pragma once
// Messages no well-behaved RTU sends, for robustness tests of the receive path: bodies cut short,
// counts beyond the data, names without their NUL, unknown data types, function codes and
// message types.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace standin::sim {

enum class Malformed {
  ReplyTruncatedValue,    // an analog element whose value stops after two bytes
  ReplyCountBeyondData,   // 255 elements announced, one present
  ReplyIllegalType,       // data type 1
  ReplyStringType,        // data type 3
  AlarmCountBeyondData,   // 255 records announced, one present
  AlarmUnterminatedName,  // a record whose name runs to the end of the body
  AlarmTruncatedRecord,   // a record that stops inside its time stamp
  RbeUnknownFunction,     // function code 0x83
  RbeCountBeyondData,     // 255 elements announced, one present
  RbeUnterminatedName,    // an element whose name runs to the end of the body
  RbeTruncatedElement,    // an analog element whose value stops after one byte
  UnknownMessageType,     // a message type no dispatcher knows
  EmptyBody,              // a reply with no byte at all
};

struct MalformedMessage {
  std::uint16_t msgType = 0;
  std::vector<std::uint8_t> body;
};

// Every kind, and each kind's name in plant files ("reply_truncated_value" ...).
inline constexpr Malformed MALFORMED_KINDS[] = {
    Malformed::ReplyTruncatedValue,
    Malformed::ReplyCountBeyondData,
    Malformed::ReplyIllegalType,
    Malformed::ReplyStringType,
    Malformed::AlarmCountBeyondData,
    Malformed::AlarmUnterminatedName,
    Malformed::AlarmTruncatedRecord,
    Malformed::RbeUnknownFunction,
    Malformed::RbeCountBeyondData,
    Malformed::RbeUnterminatedName,
    Malformed::RbeTruncatedElement,
    Malformed::UnknownMessageType,
    Malformed::EmptyBody,
};
const char* malformedName(Malformed kind);
std::optional<Malformed> malformedByName(std::string_view name);

// The message of that kind for an RTU whose signal database has `dbVersion`, naming `msd` where a
// signal is named.
MalformedMessage malformedMessage(Malformed kind, std::uint16_t rtuAddress, std::uint16_t dbVersion,
                                  std::uint16_t msd);

}  // namespace standin::sim
