/*
 * Builds deliberately broken message bodies, one per Malformed kind, and maps each kind to and
 * from its plant-file name. Reply, unknown-type and empty-body cases are fixed byte lists. Alarm
 * and RBE cases start from a correct record or report head carrying the caller's address, version
 * and MSD, then break one thing: the count, the name's NUL, or the length. Multi-byte fields are
 * written low byte first by putU16.
 */
#include "openbsi/malformed.h"

#include "openbsi/sim_messages.h"
#include "outside/openbsi.h"

namespace standin::sim {

namespace {

// Writes the low byte first, so 0x1234 is appended as 0x34 then 0x12; every multi-byte field built
// in this file uses this order.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// An alarm record's fixed part for a logical alarm without status byte: 20 bytes.
std::vector<std::uint8_t> logicalAlarmHead(std::uint16_t rtuAddress, std::uint16_t dbVersion,
                                           std::uint16_t msd) {
  // Layout is four little-endian words (address, version, MSD, alarm flag word), one byte, then
  // eleven bytes whose first two are 1: 8 + 1 + 11 = 20 bytes. Callers that slice the head rely on
  // these offsets.
  std::vector<std::uint8_t> out;
  putU16(out, rtuAddress);
  putU16(out, dbVersion);
  putU16(out, msd);
  putU16(out, ALM_LOGICAL | ALM_STATE);
  out.push_back(1);
  for (int i = 0; i < 11; ++i) out.push_back(i < 2 ? 1 : 0);  // time stamp and spare bytes
  return out;
}

// Builds a 14-byte report start: RBE_FC_REPORT and a zero, address and version, five zeros, a
// sequence of 1, then count and type. Callers append the elements after it, so the count need not
// match what follows.
std::vector<std::uint8_t> rbeHead(std::uint16_t rtuAddress, std::uint16_t dbVersion,
                                  std::uint8_t count, std::uint8_t type) {
  std::vector<std::uint8_t> out{RBE_FC_REPORT, 0};
  putU16(out, rtuAddress);
  putU16(out, dbVersion);
  for (int i = 0; i < 5; ++i) out.push_back(0);
  out.push_back(1);  // rbeSeq
  out.push_back(count);
  out.push_back(type);
  return out;
}

}  // namespace

// Every enumerator has a case, so the trailing "?" is reached only for a value outside the
// enumeration.
const char* malformedName(Malformed kind) {
  switch (kind) {
    case Malformed::ReplyTruncatedValue:
      return "reply_truncated_value";
    case Malformed::ReplyCountBeyondData:
      return "reply_count_beyond_data";
    case Malformed::ReplyIllegalType:
      return "reply_illegal_type";
    case Malformed::ReplyStringType:
      return "reply_string_type";
    case Malformed::AlarmCountBeyondData:
      return "alarm_count_beyond_data";
    case Malformed::AlarmUnterminatedName:
      return "alarm_unterminated_name";
    case Malformed::AlarmTruncatedRecord:
      return "alarm_truncated_record";
    case Malformed::RbeUnknownFunction:
      return "rbe_unknown_function";
    case Malformed::RbeCountBeyondData:
      return "rbe_count_beyond_data";
    case Malformed::RbeUnterminatedName:
      return "rbe_unterminated_name";
    case Malformed::RbeTruncatedElement:
      return "rbe_truncated_element";
    case Malformed::UnknownMessageType:
      return "unknown_message_type";
    case Malformed::EmptyBody:
      return "empty_body";
  }
  return "?";
}

// Linear search comparing against malformedName, so matching is exact and case-sensitive; an
// unknown name gives nullopt.
std::optional<Malformed> malformedByName(std::string_view name) {
  for (const Malformed kind : MALFORMED_KINDS) {
    if (name == malformedName(kind)) return kind;
  }
  return std::nullopt;
}

MalformedMessage malformedMessage(Malformed kind, std::uint16_t rtuAddress, std::uint16_t dbVersion,
                                  std::uint16_t msd) {
  using dedado::MSG_ALARM;
  using dedado::MSG_RBE;
  using dedado::MSG_RDB_REPLY;
  // The reply, unknown-type and empty-body cases ignore the address, version and MSD. Alarm and
  // RBE cases use them so that only the intended defect differs from a valid message.
  switch (kind) {
    case Malformed::ReplyTruncatedValue:
      return {MSG_RDB_REPLY, {0x00, 0x01, 0x02, 0x00, 0x00}};
    case Malformed::ReplyCountBeyondData:
      return {MSG_RDB_REPLY, {0x00, 0xFF, 0x00, 0x01}};
    case Malformed::ReplyIllegalType:
      return {MSG_RDB_REPLY, {0x00, 0x01, 0x01, 0x00}};
    case Malformed::ReplyStringType:
      return {MSG_RDB_REPLY, {0x00, 0x01, 0x03, 'A', 'B', 0x00}};
    case Malformed::AlarmCountBeyondData: {
      // The two leading bytes announce 0xFF records, but exactly one complete record follows: the
      // 20-byte head, a NUL-ended name and a NUL-ended state text.
      std::vector<std::uint8_t> body{0x00, 0xFF};
      const auto head = logicalAlarmHead(rtuAddress, dbVersion, msd);
      body.insert(body.end(), head.begin(), head.end());
      for (const char c : {'D', 'I', '.', 'X', '.', 'Y'})
        body.push_back(static_cast<std::uint8_t>(c));
      body.push_back(0);
      body.push_back('O');
      body.push_back('N');
      body.push_back(0);
      return {MSG_ALARM, body};
    }
    case Malformed::AlarmUnterminatedName: {
      std::vector<std::uint8_t> body{0x00, 0x01};
      const auto head = logicalAlarmHead(rtuAddress, dbVersion, msd);
      body.insert(body.end(), head.begin(), head.end());
      // Pads the 22 bytes present up to MAX_MESSAGE with 'N', so the name fills the rest of the
      // body and no NUL follows it.
      body.resize(MAX_MESSAGE, 'N');
      return {MSG_ALARM, body};
    }
    case Malformed::AlarmTruncatedRecord: {
      std::vector<std::uint8_t> body{0x00, 0x01};
      const auto head = logicalAlarmHead(rtuAddress, dbVersion, msd);
      // Keeps 11 of the head's 20 bytes: the four words (8), the single byte (1) and the first two
      // time-stamp bytes (2). The record therefore ends partway into its time stamp.
      body.insert(body.end(), head.begin(), head.begin() + 11);
      return {MSG_ALARM, body};
    }
    case Malformed::RbeUnknownFunction:
      return {MSG_RBE, {0x83, 0x00}};
    case Malformed::RbeCountBeyondData: {
      // The head announces 0xFF elements; only one element, an MSD and a state byte, follows.
      auto body = rbeHead(rtuAddress, dbVersion, 0xFF, 0);
      putU16(body, msd);
      body.push_back(RBE_LOGICAL_ON);
      return {MSG_RBE, body};
    }
    case Malformed::RbeUnterminatedName: {
      auto body = rbeHead(rtuAddress, dbVersion, 1, RBE_NAMES);
      putU16(body, msd);
      body.push_back(0x00);
      // After the MSD and a zero byte, 'N' padding fills up to MAX_MESSAGE, so the name never ends
      // in a NUL.
      body.resize(MAX_MESSAGE, 'N');
      return {MSG_RBE, body};
    }
    case Malformed::RbeTruncatedElement: {
      auto body = rbeHead(rtuAddress, dbVersion, 1, 0);
      putU16(body, msd);
      body.push_back(RBE_ANALOG);
      // Only one value byte follows the analog type byte.
      body.push_back(0x41);
      return {MSG_RBE, body};
    }
    case Malformed::UnknownMessageType:
      return {0xFE00, {0x00, 0x00}};
    case Malformed::EmptyBody:
      return {MSG_RDB_REPLY, {}};
  }
  // Reached only for a value outside the enumeration: message type 0 and an empty body.
  return {};
}

}  // namespace standin::sim
