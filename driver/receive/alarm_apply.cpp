/*
 * Applies alarm message bodies to the instance state. applyAlarms checks the two-byte head and
 * drops bodies too short to hold it, as well as RER answers. It then lets parseAlarmRecords walk
 * the records and hand each whole one to an AlarmApplier. The applier notes the record's database
 * version, finds its gate, stores the reading in the gate slot, cooks the raw value through the
 * host and hands it over, with the RTU's time stamp unless the record is flagged untimed.
 */
#include "receive/alarm_apply.h"

#include "outside/host_runtime.h"
#include "receive/alarm_message.h"
#include "receive/gate_lookup.h"
#include "receive/gate_update.h"

namespace dedado {

namespace {

class AlarmApplier final : public AlarmRecordSink {
 public:
  explicit AlarmApplier(VpiState& state) : state_(state) {}

  void onAlarmRecord(const AlarmRecord& record) override {
    // The version is noted for every record before the look-up, including records whose gate is
    // then not found.
    noteDatabaseVersion(state_, record.rtuAddress, record.dbVersion);
    const std::int32_t found = findReportedGate(state_, record.rtuAddress, record.msd,
                                                record.dbVersion, record.name.data());
    // A record without a gate is skipped on its own; the parse goes on with the next record.
    if (found < 0) return;  // the look-up by name has logged what it could not find
    const auto gateId = static_cast<std::uint16_t>(found);
    ReportedReading reading{.rtuAddress = record.rtuAddress,
                            .msd = record.msd,
                            .dbVersion = record.dbVersion,
                            .value = record.value,
                            .flags = std::nullopt};
    // Without a status byte the flags stay empty, and storeReportedReading then leaves the gate's
    // flags as they were.
    if (record.statusByte) reading.flags = alarmFlagsOf(*record.statusByte);
    storeReportedReading(state_.gates[gateId], reading);
    const double cooked = cookValue(state_, gateId, record.value);
    // Untimed records pass 0 seconds and 0 milliseconds.
    if ((record.alarmFlags & ALM_UNTIMED) != 0) {
      putHostValue(state_, gateId, cooked, 0, 0);
    } else {
      putTimedValue(state_, gateId, record.time, cooked);
    }
  }

 private:
  VpiState& state_;
};

}  // namespace

void applyAlarms(VpiState& state, const ReceivedHeader& header,
                 std::span<const std::uint8_t> body) {
  const std::uint16_t headerRtu = header.rtuAddress;
  const auto head = readAlarmHead(body);
  if (!head) {
    err(host::LOG_NOTICE, "DedADO: Alarm message from RTU %d too short (%d bytes), dropped",
        headerRtu, static_cast<int>(body.size()));
    return;
  }
  if (head->rerFlag != 0) {
    err(host::LOG_NOTICE, "DedADO: Got RER %X for Alarm msg", head->countOrCode);
    return;
  }
  const std::uint8_t count = head->countOrCode;
  err(host::LOG_TRACE, "DedADO : Got %d Alarms from RTU %X", count, head->firstRtuAddress);

  AlarmApplier applier(state);
  const AlarmRecordsParsed parsed = parseAlarmRecords(body, count, applier);
  // For example, 5 announced and 3 delivered logs "record 4 of 5" and "2 records dropped".
  if (parsed.cut) {
    err(host::LOG_NOTICE,
        "DedADO: Alarm message from RTU %d ends inside record %d of %d, %d records dropped",
        headerRtu, parsed.delivered + 1, parsed.announced, parsed.announced - parsed.delivered);
  }
}

void putTimedValue(const VpiState& state, std::uint16_t gateId, const RtuTime& time,
                   double cooked) {
  // mktime reads the broken-down time as local time; tm_mon counts from 0, hence the +1 in the log
  // line.
  std::tm local = brokenDownTime(time);
  const std::int32_t seconds = hostSecondsOf(std::mktime(&local));
  const std::uint16_t milliseconds = millisecondsOf(time);
  putHostValue(state, gateId, cooked, seconds, milliseconds);
  err(host::LOG_TRACE, "DedADO: Got Alarm(gId=%d),TS=%d-%d-%d,%d:%d:%d,%d", gateId, local.tm_mday,
      local.tm_mon + 1, twoDigitYear(local.tm_year), local.tm_hour, local.tm_min, local.tm_sec,
      milliseconds);
}

}  // namespace dedado
