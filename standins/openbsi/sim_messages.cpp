/*
 * Builds the bytes of a simulated RTU's unsolicited messages. Small helpers append 16-bit values
 * low byte first, floats by bit pattern, zero-terminated texts and five-byte RTU time stamps.
 * encodeRbeReports and encodeAlarms pack one element per signal or record into messages of at most
 * MAX_MESSAGE bytes. They start a new message when the next element would overflow or the count
 * byte reaches 255, and they fill `carried` with the signals each message holds. rtuTimeAt turns
 * the configured civil start plus virtual milliseconds into the RTU clock reading.
 */
#include "openbsi/sim_messages.h"

#include <bit>

namespace standin::sim {

namespace {

// Low byte first: 0x1234 is appended as 34 12.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putFloat(std::vector<std::uint8_t>& out, float value) {
  // Copies the float's bit pattern, then writes it low byte first: 1.0f (0x3F800000) becomes 00 00
  // 80 3F.
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  // Zero terminator; an empty text appends just this one byte.
  out.push_back(0);
}

// Five bytes: day number, 4-second units, ticks.
void putTime(std::vector<std::uint8_t>& out, RtuTime time) {
  putU16(out, time.dayNumber);
  putU16(out, time.timeOfDay);
  out.push_back(time.ticks);
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as months of the previous year, so a leap day falls at the end of
  // the counting year.
  year -= month <= 2 ? 1 : 0;
  // Floor division into 400-year eras, also for negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // Days from 1 March: 1 March gives (0 + 2) / 5 + 0 = 0, and 1 January (month + 9 = 10) gives
  // 1532 / 5 = 306.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The offset makes 1 January 1970 come out as 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// Fourteen bytes: function code, 0, address, database version, time (offsets 6 to 10), sequence at
// 11, count at 12 and the names flag at 13.
std::vector<std::uint8_t> reportHeader(const RtuConfig& rtu, RtuTime time, std::uint8_t sequence) {
  std::vector<std::uint8_t> out{RBE_FC_REPORT, 0x00};
  putU16(out, rtu.address);
  putU16(out, rtu.dbVersion);
  putTime(out, time);
  out.push_back(sequence);
  out.push_back(0);  // element count, filled in at the end
  out.push_back(rtu.options.rbeNames ? RBE_NAMES : std::uint8_t{0});
  return out;
}

// Same M, C and A bits as the RBE status, but Q is in bit 2 rather than bit 7, and there is no
// analog bit.
std::uint8_t alarmStatus(const Signal& signal) {
  std::uint8_t status = 0;
  if (signal.m) status |= 0x10;
  if (signal.c) status |= 0x20;
  if (signal.a) status |= 0x40;
  if (signal.q) status |= ALARM_STATUS_Q;
  return status;
}

// Fields in order: address, database version, MSD, flags, priority and time. Then the value part,
// then the signal name and the record text, both zero-terminated.
std::vector<std::uint8_t> alarmRecord(const RtuConfig& rtu, const AlarmRecord& record) {
  const Signal& signal = rtu.signals[record.signal];
  std::uint16_t flags = 0;
  if (rtu.options.alarmStatus) flags |= ALM_STATUS;
  if (rtu.options.alarmUntimed) flags |= ALM_UNTIMED;
  if (!signal.analog) flags |= ALM_LOGICAL;
  // The state flag is set only for a logical that is on; an analog never gets it.
  if (!signal.analog && signal.on()) flags |= ALM_STATE;
  std::vector<std::uint8_t> out;
  putU16(out, rtu.address);
  putU16(out, rtu.dbVersion);
  putU16(out, signal.msd);
  putU16(out, flags);
  out.push_back(1);  // priority
  putTime(out, record.time);
  // An analog carries its value and then the crossed limit: the text "LOW" picks the low limit,
  // any other text the high one, and an unset limit sends 0.0.
  if (signal.analog) {
    putFloat(out, signal.value);
    // The limit that was crossed and two spare bytes.
    putFloat(out, record.text == "LOW" ? signal.lowLimit.value_or(0.0f)
                                       : signal.highLimit.value_or(0.0f));
    putU16(out, 0);
    if (rtu.options.alarmStatus) {
      putU16(out, 0);
      putU16(out, 0);
      out.push_back(alarmStatus(signal));
    }
  } else {
    // A logical fills the value-and-limit span with six zero bytes and adds the status byte only
    // when the options ask for it.
    for (int i = 0; i < 6; ++i) out.push_back(0);
    if (rtu.options.alarmStatus) out.push_back(alarmStatus(signal));
  }
  putText(out, signal.name);
  putText(out, record.text);
  return out;
}

}  // namespace

// Example: start 1 January 1977 00:00:00 plus 90,061,000 ms (1 day, 1 h 1 min 1 s). Day 2; msOfDay
// is 3,661,000, timeOfDay is 915 (915 × 4000 = 3,660,000) and ticks is 1000 / 20 = 50.
RtuTime rtuTimeAt(const CivilTime& start, std::uint64_t virtualMilliseconds) {
  const std::int64_t startDay = daysFromCivil(start.year, static_cast<unsigned>(start.month),
                                              static_cast<unsigned>(start.day));
  const std::int64_t startMs = ((start.hour * 60LL + start.minute) * 60LL + start.second) * 1000LL;
  const std::int64_t total = startMs + static_cast<std::int64_t>(virtualMilliseconds);
  // The +1 makes 1 January 1977 day 1 rather than day 0.
  const std::int64_t day = startDay + total / 86'400'000 - daysFromCivil(1977, 1, 1) + 1;
  const std::int64_t msOfDay = total % 86'400'000;
  RtuTime time;
  time.dayNumber = static_cast<std::uint16_t>(day);
  time.timeOfDay = static_cast<std::uint16_t>(msOfDay / 4000);
  time.ticks = static_cast<std::uint8_t>((msOfDay % 4000) / 20);
  return time;
}

// Bit 7 carries Q for an analog and the on state for a logical.
std::uint8_t rbeStatus(const Signal& signal) {
  std::uint8_t status = signal.analog ? RBE_ANALOG : std::uint8_t{0};
  if (signal.m) status |= 0x10;
  if (signal.c) status |= 0x20;
  if (signal.a) status |= 0x40;
  if (signal.analog ? signal.q : signal.on()) status |= RBE_LOGICAL_ON;
  return status;
}

std::vector<std::vector<std::uint8_t>> encodeRbeReports(
    const RtuConfig& rtu, const std::vector<std::size_t>& signals, RtuTime time,
    std::uint8_t& sequence, std::vector<std::vector<std::size_t>>* carried) {
  std::vector<std::vector<std::uint8_t>> messages;
  std::vector<std::uint8_t> message;
  std::vector<std::size_t> inMessage;
  std::uint8_t count = 0;
  // Writes the count into the header's byte 12, hands the message and its signal list out and
  // advances `sequence`. An empty message is skipped, so an empty signal list yields no messages
  // and leaves `sequence` unchanged.
  auto close = [&] {
    if (count == 0) return;
    message[12] = count;
    messages.push_back(std::move(message));
    if (carried != nullptr) carried->push_back(std::move(inMessage));
    message.clear();
    inMessage.clear();
    count = 0;
    ++sequence;
  };
  for (const std::size_t index : signals) {
    const Signal& signal = rtu.signals[index];
    std::vector<std::uint8_t> element;
    // Each element is the MSD and the status byte, then the float value for an analog, then the
    // name when rbeNames is on.
    putU16(element, signal.msd);
    element.push_back(rbeStatus(signal));
    if (signal.analog) putFloat(element, signal.value);
    if (rtu.options.rbeNames) putText(element, signal.name);
    // Closes before adding when the element would overflow or 255 elements are already in the
    // message. The count > 0 guard keeps an oversized element from closing a message that holds
    // nothing.
    if (count > 0 && (message.size() + element.size() > MAX_MESSAGE || count == 0xFF)) close();
    // A new message takes the sequence current at its start, so consecutive messages carry
    // consecutive numbers.
    if (count == 0) message = reportHeader(rtu, time, sequence);
    // The skipped signal appears neither in any message nor in `carried`. The count stays 0, so
    // the next element rebuilds the header.
    if (message.size() + element.size() > MAX_MESSAGE) continue;  // a name too long for any report
    message.insert(message.end(), element.begin(), element.end());
    inMessage.push_back(index);
    ++count;
  }
  close();
  return messages;
}

std::vector<std::uint8_t> encodeRbeReinit() {
  return {RBE_FC_REINIT};
}

std::vector<std::vector<std::uint8_t>> encodeAlarms(
    const RtuConfig& rtu, const std::vector<AlarmRecord>& records,
    std::vector<std::vector<std::size_t>>* carried) {
  std::vector<std::vector<std::uint8_t>> messages;
  std::vector<std::uint8_t> message;
  std::vector<std::size_t> inMessage;
  // Unlike the RBE close, this one emits whatever it holds, so its callers only call it once a
  // record is in the message.
  auto close = [&] {
    messages.push_back(std::move(message));
    if (carried != nullptr) carried->push_back(std::move(inMessage));
    message.clear();
    inMessage.clear();
  };
  for (const auto& record : records) {
    const auto bytes = alarmRecord(rtu, record);
    // More than 2 bytes means at least one record follows the two-byte header, whose byte 1 is the
    // record count.
    if (message.size() > 2 && (message.size() + bytes.size() > MAX_MESSAGE || message[1] == 0xFF)) {
      close();
    }
    // A cleared message restarts as the header {0, count 0}.
    if (message.empty()) message = {0x00, 0x00};
    // The dropped record leaves a bare header behind. It takes the next record, or the check after
    // the loop discards it.
    if (message.size() + bytes.size() > MAX_MESSAGE) continue;  // a name too long for any message
    message.insert(message.end(), bytes.begin(), bytes.end());
    inMessage.push_back(record.signal);
    ++message[1];
  }
  // Emits the last message only if it holds a record; if every record was too long, the result is
  // empty.
  if (!message.empty() && message[1] > 0) close();
  return messages;
}

// Two bytes: 0x01, then the RER code.
std::vector<std::uint8_t> encodeRer(std::uint8_t code) {
  return {0x01, code};
}

}  // namespace standin::sim
