/*
 * Builds the run as JSON lines: one run object from the heading, one object for each shown event,
 * and a summary with the judgements, the run's counts and tables when there are facts, and notes.
 * Each line is built whole in a JsonWriter and written with a trailing newline. writeCounts reuses
 * gateRows and rtuRows, so its tables hold the same values as the other outputs.
 */
#include "output/json_output.h"

#include <algorithm>

#include "output/gate_rows.h"
#include "output/text_blocks.h"
#include "text/json_text.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// The RTU time of an alarm in ISO form; nothing for an untimed one.
std::optional<std::string> rtuTime(const HandedValue& alarm) {
  // An RTU time of 0 means the alarm came untimed, and it stays absent.
  if (alarm.time == 0) return std::nullopt;
  return isoStamp(alarm.time, alarm.milliseconds);
}

// Widens an optional 16-bit number to 64 bits, and an absent one stays absent.
std::optional<std::uint64_t> wide(const std::optional<std::uint16_t>& value) {
  return value ? std::optional<std::uint64_t>(*value) : std::nullopt;
}

// The name of what has none: null, as its number is.
std::optional<std::string> nameOf(const std::optional<std::uint16_t>& rtu,
                                  const std::string& name) {
  return rtu ? std::optional(name) : std::nullopt;
}

void writeGate(JsonWriter& json, const GateRow& row) {
  // The fields follow the CSV columns in order, with "id" for the CSV's "gate" and the last alarm
  // nested in one object instead of three columns.
  json.beginObject()
      .member("id", row.id)
      .member("name", row.name)
      .member("address", row.address)
      .member("rtu", wide(row.rtuAddress))
      .member("rtu_name", nameOf(row.rtuAddress, row.rtuName))
      .member("kind", row.kind)
      .member("read", row.read)
      .floatMember("rtu_value", row.rtuValue)
      .floatMember("host_value", row.hostValue)
      .floatMember("raw_value", row.rawValue)
      .member("msd", wide(row.msd))
      .member("flags", row.flags)
      .member("updated_at_ms", row.updatedAt)
      .member("values", row.values)
      .key("last_alarm");
  // The "last_alarm" key is always written, so a gate without an alarm gets an explicit null
  // rather than no member at all.
  if (row.lastAlarm) {
    json.beginObject()
        .floatMember("value", row.lastAlarm->cooked)
        .member("rtu_time", rtuTime(*row.lastAlarm))
        .member("at_ms", row.lastAlarm->at)
        .endObject();
  } else {
    json.null();
  }
  json.endObject();
}

void writeRtu(JsonWriter& json, const RtuRow& row, const RtuFacts& facts) {
  // "online" is the negation of failingSince and "offline_since_ms" is failingSince itself, so the
  // two fields never disagree. The RBE rate is held in tenths of a second: 25 becomes 2.5.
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
      .member("outage_count", facts.outageCount)
      .key("outages")
      .beginArray();
  // The outages come from the RTU's facts rather than from the row, so every outage the facts hold
  // is listed next to the separate outage_count.
  for (const auto& outage : facts.outages) {
    json.beginObject()
        .member("from_ms", outage.from)
        .member("until_ms", outage.until)
        .member("comm_errors", outage.errors)
        .endObject();
  }
  json.endArray().endObject();
}

void writeCounts(JsonWriter& json, const RunFacts& facts) {
  const ScanFacts& scans = facts.scans();
  // slowest_ms stays absent until at least one whole scan is counted, so a run with no scans
  // reports no slowest time at all.
  json.key("scans")
      .beginObject()
      .member("whole", scans.whole)
      .member("period_ms", facts.scanMilliseconds())
      .member("slowest_ms", scans.whole > 0 ? std::optional(scans.slowest) : std::nullopt);
  json.key("cut");
  // When scans.cut is set, its two numbers become "read" and "of"; otherwise "cut" is null.
  if (scans.cut) {
    json.beginObject()
        .member("read", std::uint64_t{scans.cut->first})
        .member("of", std::uint64_t{scans.cut->second})
        .endObject();
  } else {
    json.null();
  }
  json.endObject();

  // The reads are indexed by result: 0 done, 1 pending, 2 failed, in the same order as the keys
  // below.
  const auto reads = facts.readsByResult();
  json.key("reads")
      .beginObject()
      .member("done", reads[0])
      .member("pending", reads[1])
      .member("failed", reads[2])
      .endObject();

  // Write results 0, 1 and 2 are counted as done, refused and failed. A write with no result was
  // never played, and a result outside 0 to 2 is not counted in any bucket.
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

  json.key("alarms")
      .beginObject()
      .member("timed", facts.alarmsTimed())
      .member("untimed", facts.alarmsUntimed())
      .member("rers", facts.rerMessages())
      .endObject();

  json.key("rtus").beginArray();
  // rtuRows builds one row for each entry of facts.rtus(), so at() always finds the row's address.
  for (const auto& row : rtuRows(facts)) writeRtu(json, row, facts.rtus().at(row.address));
  json.endArray();

  json.key("gates").beginArray();
  for (const auto& row : gateRows(facts)) writeGate(json, row);
  json.endArray();

  json.key("refused_addresses").beginArray();
  // Each refused address carries its gate, its address text and all of its reasons, in order.
  for (const auto& refused : facts.refused()) {
    json.beginObject().member("gate", refused.gate).member("address", refused.address);
    json.key("reasons").beginArray();
    for (const auto& reason : refused.reasons) json.value(reason);
    json.endArray().endObject();
  }
  json.endArray();

  json.key("element_errors").beginArray();
  // One object for each element error code, with how many times it occurred.
  for (const auto& [code, count] : facts.elementErrorCodes()) {
    json.beginObject().member("code", code).member("count", count).endObject();
  }
  json.endArray();
}

}  // namespace

// The first entry of driver_files is configWritten's result for the config lines, followed by the
// heading's own driver files. The narrower counts are widened to 64 bits.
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
      .member("started_at", heading.startedAt)
      .member("directory", heading.directory)
      .key("driver_files")
      .beginArray()
      .value(configWritten(heading.configLines));
  for (const auto& line : heading.driverFiles) json.value(line);
  json.endArray().key("config_lines").beginArray();
  for (const auto& line : heading.configLines) json.value(line);
  json.endArray().endObject();
  return json.text() + "\n";
}

std::string jsonEventLine(const StoryEvent& event) {
  JsonWriter json;
  // gate_name is set only when the event names a gate, and rtu_name only when it names an RTU, so
  // each name is null exactly when its number is.
  json.beginObject()
      .member("type", "event")
      .member("at_ms", event.at)
      .member("category", event.category)
      .member("text", event.text)
      .member("kind", event.kind)
      .member("gate", event.gate)
      .member("gate_name", event.gate ? std::optional(event.gateName) : std::nullopt)
      .member("rtu", wide(event.rtu))
      .member("rtu_name", nameOf(event.rtu, event.rtuName))
      .floatMember("raw_value", event.rawValue)
      .floatMember("host_value", event.hostValue)
      .member("rtu_time", event.rtuTime)
      .member("element_error",
              event.elementError ? std::optional<std::uint64_t>(*event.elementError) : std::nullopt)
      .member("write_outcome", event.writeOutcome)
      .endObject();
  return json.text() + "\n";
}

std::string jsonSummaryLine(const RunEnd& end) {
  JsonWriter json;
  // The summary is written for every end, including a run that was never made, so facts may be
  // null.
  json.beginObject()
      .member("type", "summary")
      .member("ended_at_ms", end.endedAt)
      .member("verdict", end.verdict)
      .member("exit_code", end.exitCode)
      .key("expectations")
      .beginArray();
  for (const auto& j : end.judgements) {
    json.beginObject()
        .member("held", j.held())
        .member("outcome", outcomeName(j.outcome))
        .member("what", j.what)
        .member("detail", j.detail)
        .member("line", std::uint64_t{j.line})
        .member("kind", j.kind)
        .member("gate", j.gate)
        .member("rtu", wide(j.rtu))
        .member("rtu_name", nameOf(j.rtu, j.rtuName))
        .endObject();
  }
  json.endArray();
  // Without facts, the counts, tables and lists are left out entirely rather than written empty.
  if (end.facts != nullptr) writeCounts(json, *end.facts);
  json.key("notes").beginArray();
  // The fault note comes before the interruption note, and each appears only when present.
  if (end.fault) json.value(*end.fault);
  if (end.interrupted) json.value(*end.interrupted);
  json.endArray();
  json.endObject();
  return json.text() + "\n";
}

void JsonOutput::heading(const RunHeading& heading) {
  out_ << jsonRunLine(heading);
}

void JsonOutput::event(const StoryEvent& event) {
  // Only events marked as shown become lines.
  if (event.shown()) out_ << jsonEventLine(event);
}

void JsonOutput::tick(const StoryTick& /*tick*/) {
  // Flushing at each tick lets a script reading through a pipe see events while the run goes on,
  // not only at the end.
  out_.flush();
}

void JsonOutput::end(const RunEnd& end) {
  // People look at the error stream while a script reads the objects.
  if (end.fault && end.made != RunEnd::Made::NotStarted)
    errors_ << "dedado: " << *end.fault << "\n";
  // The summary follows for every kind of end. A fault of a run that did not start reaches only
  // the summary's notes, not the error stream.
  out_ << jsonSummaryLine(end);
  out_.flush();
}

}  // namespace dedado::tools
