/*
 * Builds the run's machine-readable forms: JSON lines and a CSV gate table. Each JSON line is one
 * object ended by a newline. A run line comes from the heading, an event line from each timeline
 * line, and a summary line comes at the end. The summary line writes, in order: end time, verdict
 * and exit code, expectations, scans, reads, writes, value sources, alarm timing, RTUs with their
 * outages, gates, refused addresses, element error codes and notes. The CSV header and each row
 * list the same 17 columns in the same order, and absent values leave an empty cell.
 */
#include "output/run_formats.h"

#include <algorithm>

#include "text/csv_text.h"
#include "text/json_text.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// The RTU time of an alarm in ISO form; nothing for an untimed one.
std::optional<std::string> rtuTime(const HandedValue& alarm) {
  // An alarm time of 0 means the RTU sent no time.
  if (alarm.time == 0) return std::nullopt;
  return isoStamp(alarm.time, alarm.milliseconds);
}

std::string optionalNumber(const std::optional<double>& value) {
  return value ? exactNumber(*value) : "";
}

template <typename T>
std::string optionalWhole(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "";
}

// Gates with no alarm get a null last_alarm rather than an object of empty members.
void writeGate(JsonWriter& json, const GateRow& row) {
  json.beginObject()
      .member("id", row.id)
      .member("name", row.name)
      .member("address", row.address)
      .member("rtu", row.rtuAddress ? std::optional<std::uint64_t>(*row.rtuAddress) : std::nullopt)
      .member("rtu_name", row.rtuName)
      .member("kind", row.kind)
      .member("read", row.read)
      .member("rtu_value", row.rtuValue)
      .member("host_value", row.hostValue)
      .member("raw_value", row.rawValue)
      .member("msd", row.msd ? std::optional<std::uint64_t>(*row.msd) : std::nullopt)
      .member("flags", row.flags)
      .member("updated_at_ms", row.updatedAt)
      .member("values", row.values)
      .key("last_alarm");
  if (row.lastAlarm) {
    json.beginObject()
        .member("value", row.lastAlarm->cooked)
        .member("rtu_time", rtuTime(*row.lastAlarm))
        .member("at_ms", row.lastAlarm->at)
        .endObject();
  } else {
    json.null();
  }
  json.endObject();
}

void writeRtu(JsonWriter& json, const RtuRow& row, const RtuFacts& facts) {
  json.beginObject()
      .member("address", unsigned{row.address})
      .member("name", row.name)
      .member("online", !row.failingSince)
      .member("offline_since_ms", row.failingSince)
      .member("comm_errors", row.commErrors)
      .member("timeouts", row.timeouts)
      .member("rbe_rate_s", row.rbeRate ? std::optional<double>(*row.rbeRate / 10.0) : std::nullopt)
      .member("rbe_reports", row.rbeReports)
      .member("last_rbe_report_ms", row.lastRbeReport)
      .member("alarm_messages", row.alarmMessages)
      .key("outages")
      .beginArray();
  // Every outage the facts hold is listed here, unlike the report, which merges them into bands.
  for (const auto& outage : facts.outages) {
    json.beginObject()
        .member("from_ms", outage.from)
        .member("until_ms", outage.until)
        .member("comm_errors", outage.errors)
        .endObject();
  }
  json.endArray().endObject();
}

}  // namespace

std::string jsonRunLine(const RunHeading& heading) {
  JsonWriter json;
  json.beginObject()
      .member("type", "run")
      .member("driver", heading.driver)
      .member("plant", heading.plant)
      .member("rtus", std::uint64_t{heading.rtus})
      .member("gates", std::uint64_t{heading.gates})
      .member("scenario_events", std::uint64_t{heading.scenarioEvents})
      .member("expectations", std::uint64_t{heading.expectations})
      .member("clock", heading.testClock ? "test" : "real")
      .member("scan_ms", heading.scanMilliseconds)
      .member("run_length_ms", heading.runLength)
      .member("directory", heading.directory)
      .key("driver_files")
      .beginArray();
  for (const auto& line : heading.driverFiles) json.value(line);
  json.endArray().endObject();
  return json.text() + "\n";
}

// Splits a timeline line at its first space: the word before is the category, and the rest after
// any run of spaces is the text. "poll   gate 3" gives "poll" and "gate 3". A line with no space
// is all category with empty text. A leading space gives an empty category.
std::string jsonEventLine(std::uint64_t at, const std::string& line) {
  const auto space = line.find(' ');
  const std::string category = line.substr(0, space);
  const auto text = line.find_first_not_of(' ', space == std::string::npos ? line.size() : space);
  JsonWriter json;
  json.beginObject()
      .member("type", "event")
      .member("at_ms", at)
      .member("category", category)
      .member("text", text == std::string::npos ? std::string{} : line.substr(text))
      .endObject();
  return json.text() + "\n";
}

std::string jsonSummaryLine(const RunFacts& facts, std::uint32_t scanMilliseconds,
                            const std::vector<Judgement>& judgements,
                            const std::vector<GateRow>& gates, const std::vector<RtuRow>& rtus,
                            const RunEnd& end) {
  JsonWriter json;
  json.beginObject()
      .member("type", "summary")
      .member("ended_at_ms", facts.endedAt())
      .member("verdict", end.verdict)
      .member("exit_code", end.exitCode)
      .key("expectations")
      .beginArray();
  for (const auto& j : judgements) {
    json.beginObject()
        .member("held", j.held)
        .member("what", j.what)
        .member("detail", j.detail)
        .endObject();
  }
  json.endArray();

  const auto& scans = facts.scanDurations();
  json.key("scans")
      .beginObject()
      .member("whole", std::uint64_t{scans.size()})
      .member("period_ms", scanMilliseconds)
      .member("slowest_ms", scans.empty()
                                ? std::nullopt
                                : std::optional<std::uint64_t>(*std::ranges::max_element(scans)));
  json.key("cut");
  // "cut" is null unless the facts report a cut scan, given as the read count of the total.
  if (const auto cut = facts.scanCut()) {
    json.beginObject()
        .member("read", std::uint64_t{cut->first})
        .member("of", std::uint64_t{cut->second})
        .endObject();
  } else {
    json.null();
  }
  json.endObject();

  // The three counts are taken by position: done, pending, failed.
  const auto reads = facts.readsByResult();
  json.key("reads")
      .beginObject()
      .member("done", reads[0])
      .member("pending", reads[1])
      .member("failed", reads[2])
      .endObject();

  // Write results 0, 1 and 2 count as done, refused and failed. A result outside that range is
  // counted under no heading, and a write without a result counts as never played.
  std::array<std::uint64_t, 3> writes{};
  std::uint64_t unplayed = 0;
  for (const auto& w : facts.writes()) {
    if (!w.result) {
      ++unplayed;
    } else if (*w.result >= 0 && *w.result < 3) {
      ++writes[static_cast<std::size_t>(*w.result)];
    }
  }
  json.key("writes")
      .beginObject()
      .member("done", writes[0])
      .member("refused", writes[1])
      .member("failed", writes[2])
      .member("never_played", unplayed)
      .endObject();

  json.key("values")
      .beginObject()
      .member("total", facts.valuesHanded())
      .member("from_replies", facts.valuesBy(ValueSource::Reply))
      .member("from_alarms", facts.valuesBy(ValueSource::Alarm))
      .member("from_rbe_reports", facts.valuesBy(ValueSource::Rbe))
      .endObject();

  std::uint64_t timed = 0;
  std::uint64_t untimed = 0;
  for (const auto& v : facts.reported()) {
    // Only values that came from alarms count here. A time of 0 makes one untimed.
    if (v.source == ValueSource::Alarm) ++(v.time != 0 ? timed : untimed);
  }
  json.key("alarms")
      .beginObject()
      .member("timed", timed)
      .member("untimed", untimed)
      .member("rers", facts.rerMessages())
      .endObject();

  json.key("rtus").beginArray();
  for (const auto& row : rtus) writeRtu(json, row, facts.rtus().at(row.address));
  json.endArray();

  json.key("gates").beginArray();
  for (const auto& row : gates) writeGate(json, row);
  json.endArray();

  json.key("refused_addresses").beginArray();
  for (const auto& refused : facts.refused()) {
    json.beginObject().member("gate", refused.gate).member("address", refused.address);
    json.key("reasons").beginArray();
    for (const auto& reason : refused.reasons) json.value(reason);
    json.endArray().endObject();
  }
  json.endArray();

  json.key("element_errors").beginArray();
  for (const auto& [code, count] : facts.elementErrorCodes()) {
    json.beginObject().member("code", code).member("count", count).endObject();
  }
  json.endArray();

  json.key("notes").beginArray();
  for (const auto& note : end.notes) json.value(note);
  json.endArray();
  json.endObject();
  return json.text() + "\n";
}

std::string csvGateTable(const std::vector<GateRow>& gates) {
  std::string table =
      csvRecord({"gate", "name", "address", "rtu", "rtu_name", "kind", "read", "rtu_value",
                 "host_value", "raw_value", "msd", "flags", "updated_at_ms", "values",
                 "last_alarm_value", "last_alarm_rtu_time", "last_alarm_at_ms"});
  for (const auto& row : gates) {
    const auto& alarm = row.lastAlarm;
    // An absent alarm leaves its three cells empty. An untimed one writes "untimed" in the
    // RTU-time cell.
    table += csvRecord(
        {std::to_string(row.id), row.name, row.address, optionalWhole(row.rtuAddress), row.rtuName,
         row.kind, row.read.value_or(""), optionalNumber(row.rtuValue),
         optionalNumber(row.hostValue), optionalNumber(row.rawValue), optionalWhole(row.msd),
         row.flags.value_or(""), optionalWhole(row.updatedAt), std::to_string(row.values),
         alarm ? exactNumber(alarm->cooked) : "", alarm ? rtuTime(*alarm).value_or("untimed") : "",
         alarm ? std::to_string(alarm->at) : ""});
  }
  return table;
}

}  // namespace dedado::tools
