/*
 * Parses alarm bodies with a wire::Reader. readAlarmHead takes the head bytes. parseAlarmRecords
 * skips those bytes and calls readRecord until the announced count is reached or a record comes
 * out short, handing each whole record to the sink in order.
 */
#include "receive/alarm_message.h"

#include "state/gate_slot.h"
#include "wire/cursor.h"

namespace dedado {

namespace {

constexpr std::size_t ALARM_HEAD_SIZE = 2;
constexpr std::size_t LOGICAL_SPARE = 6;
constexpr std::size_t ANALOG_SPARE = 6;
constexpr std::size_t ANALOG_STATUS_SPARE = 4;

RtuTime readRtuTime(wire::Reader& in) {
  RtuTime time;
  time.dayNumber = in.u16();
  time.timeOfDay = in.u16();
  time.ticks = in.u8();
  return time;
}

// One record at the cursor; none when it does not end inside the body.
std::optional<AlarmRecord> readRecord(wire::Reader& in) {
  AlarmRecord record;
  record.rtuAddress = in.u16();
  record.dbVersion = in.u16();
  record.msd = in.u16();
  record.alarmFlags = in.u16();
  in.skip(1);
  record.time = readRtuTime(in);
  const bool hasStatus = (record.alarmFlags & ALM_STATUS) != 0;
  if ((record.alarmFlags & ALM_LOGICAL) != 0) {
    record.value = withLogical(0, (record.alarmFlags & ALM_STATE) != 0 ? 1 : 0);
    in.skip(LOGICAL_SPARE);
  } else {
    record.value = in.u32();
    in.skip(ANALOG_SPARE);
    // Only analog records with a status byte have these 4 extra bytes, and they come before the
    // status byte.
    if (hasStatus) in.skip(ANALOG_STATUS_SPARE);
  }
  if (hasStatus) record.statusByte = in.u8();
  record.name = in.cstring();
  in.cstring();  // the second text, not interpreted
  // The reader is checked only once, after the second text, so a record cut short at any field is
  // dropped whole.
  if (!in.ok()) return std::nullopt;
  return record;
}

}  // namespace

std::optional<AlarmMessageHead> readAlarmHead(std::span<const std::uint8_t> body) {
  wire::Reader in(body);
  AlarmMessageHead head;
  head.rerFlag = in.u8();
  head.countOrCode = in.u8();
  if (!in.ok()) return std::nullopt;
  // With only the two head bytes, the first RTU stays 0 and the head is still returned.
  if (in.has(2)) head.firstRtuAddress = in.u16();
  return head;
}

AlarmRecordsParsed parseAlarmRecords(std::span<const std::uint8_t> body, std::uint8_t count,
                                     AlarmRecordSink& sink) {
  AlarmRecordsParsed parsed;
  parsed.announced = count;
  wire::Reader in(body);
  in.skip(ALARM_HEAD_SIZE);
  // A count of 0 delivers nothing and leaves cut false.
  while (parsed.delivered < count) {
    const auto record = readRecord(in);
    if (!record) {
      parsed.cut = true;
      break;
    }
    sink.onAlarmRecord(*record);
    ++parsed.delivered;
  }
  return parsed;
}

}  // namespace dedado
