/*
 * Writes the run's final gate table as CSV on the output stream and sends the fault, the verdict
 * and any interruption note to the error stream. Heading, event and tick do nothing, so only end
 * writes. csvGateTable turns the rows from gateRows into one header record and one record per
 * gate, with an empty field for each absent value.
 */
#include "output/csv_output.h"

#include "output/text_blocks.h"
#include "text/csv_text.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// An absent value becomes an empty field, so every record keeps the header's column count.
std::string optionalFloat(const std::optional<double>& value) {
  return value ? floatNumber(*value) : "";
}

template <typename T>
std::string optionalWhole(const std::optional<T>& value) {
  return value ? std::to_string(*value) : "";
}

}  // namespace

std::string csvGateTable(const std::vector<GateRow>& gates) {
  std::string table =
      csvRecord({"gate", "name", "address", "rtu", "rtu_name", "kind", "read", "rtu_value",
                 "host_value", "raw_value", "msd", "flags", "updated_at_ms", "values",
                 "last_alarm_value", "last_alarm_rtu_time", "last_alarm_at_ms"});
  for (const auto& row : gates) {
    const auto& alarm = row.lastAlarm;
    std::string alarmTime;
    // An alarm whose RTU time is 0 carries no timestamp and is written "untimed"; with no alarm
    // the field stays empty.
    if (alarm)
      alarmTime = alarm->time != 0 ? isoStamp(alarm->time, alarm->milliseconds) : "untimed";
    table += csvRecord(
        {std::to_string(row.id), row.name, row.address, optionalWhole(row.rtuAddress),
         row.rtuAddress ? row.rtuName : "", row.kind, row.read.value_or(""),
         optionalFloat(row.rtuValue), optionalFloat(row.hostValue), optionalFloat(row.rawValue),
         optionalWhole(row.msd), row.flags.value_or(""), optionalWhole(row.updatedAt),
         std::to_string(row.values), alarm ? floatNumber(alarm->cooked) : "", alarmTime,
         alarm ? std::to_string(alarm->at) : ""});
  }
  return table;
}

void CsvOutput::heading(const RunHeading& /*heading*/) {}

void CsvOutput::event(const StoryEvent& /*event*/) {}

void CsvOutput::tick(const StoryTick& /*tick*/) {}

void CsvOutput::end(const RunEnd& end) {
  if (end.fault) errors_ << "dedado: " << *end.fault << "\n";
  // A run that was not loaded has no facts to tabulate, so only its fault is written. Any other
  // run gets its table, but only a run that ran gets the verdict.
  if (end.made == RunEnd::Made::NotLoaded) return;
  out_ << csvGateTable(gateRows(*end.facts));
  if (end.made == RunEnd::Made::Ran) {
    printVerdict(errors_, end.judgements);
    if (end.interrupted) errors_ << *end.interrupted << "\n";
  }
  out_.flush();
}

}  // namespace dedado::tools
