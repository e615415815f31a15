/*
 * Turns a run's collected facts into the plain-text blocks the text outputs print: the heading
 * lines, a fixed-width gate table, a summary of scans, reads, writes, values, alarms, RBE, RTUs
 * and refused addresses, and the verdict over the expectations' judgements. Every block takes
 * RunFacts and the judgements as const and only reads them. Counts are phrased through plural, and
 * long name lists through list, which caps them and says how many more. printVerdict alone returns
 * something: whether every expectation held.
 */
#include "output/text_blocks.h"

#include <algorithm>
#include <cstdio>

#include "openbsi/rdb_server.h"
#include "output/gate_rows.h"
#include "outside/vpi.h"
#include "receive/reply_message.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// Puts the count and the noun together: plural(1, "line", "lines") gives "1 line", while 0 and 2
// take the plural form.
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "a, b and c"; at most `shown` of them, and how many more.
std::string list(const std::vector<std::string>& items, std::size_t shown = 10) {
  std::string text;
  // Each item but the first gets a separator: " and " before the last item of the whole list, ", "
  // otherwise. So a cut list ends on a comma: 12 items with shown 10 give "a, b, ..., i, j and 2
  // more".
  for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
  return text;
}

// What an element error code means, said once in the summary. Only the refusal of an inhibited
// write is a code the driver's documents name; the others are the simulated RTU's own choice.
std::string elementErrorMeaning(std::int32_t code) {
  // The inhibited-write refusal is matched before the table lookup, so it never takes the
  // simulated RTU's wording.
  if (code == REPLY_ERR_MI) {
    return "the RTU refused the write (MI: inhibited or read-only), the one code the driver's "
           "documents name";
  }
  // The code is narrowed to a byte for the simulator's table. Where the table gives null, the text
  // says it is no code the simulated RTU sends.
  const char* meaning = standin::sim::elementErrorMeaning(static_cast<std::uint8_t>(code));
  return std::string(meaning != nullptr ? meaning : "not a code the simulated RTU sends") +
         "; the simulated RTU's own choice of code";
}

}  // namespace

std::string configWritten(const std::vector<std::string>& configLines) {
  // An empty configuration gets its own wording rather than "0 lines".
  if (configLines.empty()) return "dedADO.int written: empty (alarms and RBE off)";
  return "dedADO.int written, " + plural(configLines.size(), "line", "lines");
}

std::vector<std::string> headingLines(const RunHeading& heading) {
  std::vector<std::string> lines;
  lines.push_back(heading.driver);
  // The count of --write events is added in brackets only when there is at least one, e.g. "12
  // scenario events (2 of them --write), 3 expectations".
  lines.push_back("plant " + heading.plant + ": " + std::to_string(heading.rtus) + " RTUs, " +
                  std::to_string(heading.gates) + " gates, " +
                  std::to_string(heading.scenarioEvents) + " scenario events" +
                  (heading.adHocWrites != 0
                       ? " (" + std::to_string(heading.adHocWrites) + " of them --write)"
                       : std::string()) +
                  ", " + std::to_string(heading.expectations) + " expectations");
  // A length asked with --seconds is shown as that number. Otherwise the derived runLength is
  // shown, said to cover the scenario, its expectations and 10 s more.
  lines.push_back(
      std::string("clock: ") +
      (heading.testClock ? "the test clock (the same run in no real time)" : "real time") +
      "; scan period " + seconds(heading.scanMilliseconds) + "; run length " +
      (heading.secondsAsked
           ? number(*heading.secondsAsked) + " s (--seconds)"
           : seconds(heading.runLength) + " (the scenario and its expectations, and 10 s more)"));
  // Each directory note goes on its own indented line inside the same entry, so the heading stays
  // five entries.
  std::string place = "working directory " + heading.directory;
  for (const auto& note : heading.directoryNotes) place += "\n  " + note;
  lines.push_back(place);
  // The configuration as the lines written, one under the other: joined on one line it would
  // read as a file the driver reads differently.
  std::string given = "the driver is given:\n  " + configWritten(heading.configLines);
  // The colon is added only when configuration lines follow, so "dedADO.int written, 2 lines:"
  // introduces them and an empty configuration ends plainly.
  if (!heading.configLines.empty()) given += ":";
  for (const auto& line : heading.configLines) given += "\n    " + line;
  // Driver files sit at two spaces, one level above the configuration lines at four, so they read
  // as siblings of the dedADO.int entry.
  for (const auto& line : heading.driverFiles) given += "\n  " + line;
  lines.push_back(given);
  return lines;
}

void printGates(std::ostream& out, const RunFacts& facts, std::size_t rows) {
  out << "\ngates as the host last read them (RTU value: the cell the read answered; host value:"
         " the last value handed over)\n";
  char line[200];
  // The header and each row share the column widths 5, 16, 28, 9, 8, 12, 12 and 7. Rows also cut
  // the name and address at 16 and 28 characters, so a long one cannot push the later columns
  // right.
  std::snprintf(line, sizeof line, "%5s  %-16s %-28s %-9s %-8s %12s %12s %7s\n", "gate", "name",
                "address", "kind", "read", "RTU value", "host value", "values");
  out << line;
  const auto table = gateRows(facts);
  std::size_t shown = 0;
  for (const auto& row : table) {
    // The check comes before a row is printed, so exactly `rows` rows appear. With rows 100 and
    // 250 gates, 100 print and then "... and 150 more gates"; a table of exactly 100 gets no note.
    if (shown++ == rows) {
      out << "  ... and " << table.size() - rows << " more gates (--log FILE keeps them all)\n";
      break;
    }
    // A value the row does not have prints as "-" in its column.
    std::snprintf(line, sizeof line, "%5d  %-16.16s %-28.28s %-9s %-8s %12s %12s %7llu\n", row.id,
                  row.name.c_str(), row.address.c_str(), row.kind.c_str(),
                  row.read.value_or("-").c_str(),
                  row.rtuValue ? number(*row.rtuValue).c_str() : "-",
                  row.hostValue ? number(*row.hostValue).c_str() : "-",
                  static_cast<unsigned long long>(row.values));
    out << line;
  }
}

void printSummary(std::ostream& out, const RunFacts& facts) {
  const std::uint32_t period = facts.scanMilliseconds();
  out << "\nsummary\n";
  const ScanFacts& scans = facts.scans();
  out << "  scans: " << scans.whole << " whole";
  if (scans.whole > 0) {
    out << ", the slowest " << seconds(scans.slowest) << " (period " << seconds(period) << ")";
    if (scans.longerThanPeriod > 0)
      out << ", " << scans.longerThanPeriod << " longer than the period";
  }
  if (scans.cut) {
    // The cut scan is the one after the whole ones: after 3 whole scans, a run stopped 40 gates
    // into a 120-gate scan says "during scan 4, after 40 of 120 gates".
    out << "; the run ended during scan " << scans.whole + 1 << ", after " << scans.cut->first
        << " of " << scans.cut->second << " gates";
  }
  out << "\n";
  const auto reads = facts.readsByResult();
  // readsByResult counts in the order done, pending, failed; the first number printed is their
  // sum.
  out << "  reads: " << reads[0] + reads[1] + reads[2] << ": " << reads[0] << " done, " << reads[1]
      << " pending (no value yet), " << reads[2] << " failed (communication)\n";

  std::array<std::uint64_t, 3> writes{};
  std::vector<std::string> late;
  std::vector<std::string> unplayed;
  for (const auto& w : facts.writes()) {
    const std::string label = "gate " + facts.gateLabel(w.gate) + " at " + seconds(w.scheduledAt);
    if (!w.result) {
      unplayed.push_back(label);
      continue;
    }
    // Results 0, 1 and 2 are counted as done, refused and failed. A write with no result was
    // listed as never played above and skipped this and the late check.
    if (*w.result >= 0 && *w.result < 3) ++writes[static_cast<std::size_t>(*w.result)];
    // A write is late when it started 100 ms or more after its scheduled time: scheduled at 5000
    // and started at 5120, it is listed with its 120 ms.
    if (w.startedAt >= w.scheduledAt + 100) {
      late.push_back(label + " (" + seconds(w.startedAt - w.scheduledAt) + " late)");
    }
  }
  out << "  writes: " << writes[0] + writes[1] + writes[2] << ": " << writes[0] << " done, "
      << writes[1] << " refused, " << writes[2] << " failed";
  if (!late.empty()) out << "; late: " << list(late);
  if (!unplayed.empty()) out << "; never played (the run ended first): " << list(unplayed);
  out << "\n";

  out << "  values handed to the host: " << facts.valuesHanded() << ": "
      << facts.valuesBy(ValueSource::Reply) << " from replies, "
      << facts.valuesBy(ValueSource::Alarm) << " from alarms, " << facts.valuesBy(ValueSource::Rbe)
      << " from RBE reports\n";

  const std::uint64_t timed = facts.alarmsTimed();
  const std::uint64_t untimed = facts.alarmsUntimed();
  std::uint64_t alarmMessages = 0;
  std::uint64_t reports = 0;
  std::uint64_t acks = 0;
  std::uint64_t full = 0;
  std::uint64_t refresh = 0;
  std::uint64_t reinits = 0;
  // The alarm and RBE counters are kept per RTU and summed here over all RTUs for the plant-wide
  // lines.
  for (const auto& [address, rtu] : facts.rtus()) {
    alarmMessages += rtu.alarmMessages;
    reports += rtu.rbeReports;
    acks += rtu.rbeAcks;
    full += rtu.rbeInitsFull;
    refresh += rtu.rbeInitsRefresh;
    reinits += rtu.reinitRequests;
  }
  out << "  alarms: " << timed + untimed << " (" << timed << " with an RTU time stamp, " << untimed
      << " untimed) in " << plural(alarmMessages, "alarm message", "alarm messages");
  if (facts.rerMessages() > 0) out << ", " << plural(facts.rerMessages(), "RER", "RERs");
  out << "\n  RBE: " << plural(reports, "report", "reports") << ", " << acks
      << " acknowledged; init requests " << full + refresh << " (" << full << " full, " << refresh
      << " refresh); re-init requests from RTUs " << reinits << "\n";

  if (!facts.elementErrorCodes().empty()) {
    out << "  elements the RTUs refused:";
    for (const auto& [code, count] : facts.elementErrorCodes()) {
      out << "\n    " << count << " x code " << code << " (" << elementErrorMeaning(code) << ")";
    }
    out << "\n";
  }

  out << "  RTUs:\n";
  std::size_t quiet = 0;
  std::string quietNames;  // the first of them, by address and name
  // Only the first eight quiet RTUs are named; the rest are counted and added as "and N more".
  constexpr std::size_t QUIET_NAMED = 8;
  for (const auto& [address, rtu] : facts.rtus()) {
    // An RTU is quiet with no communication error, time-out, RBE report, alarm message or re-init
    // request; quiet ones get no line of their own.
    if (rtu.commErrors == 0 && rtu.timeouts == 0 && rtu.rbeReports == 0 && rtu.alarmMessages == 0 &&
        rtu.reinitRequests == 0) {
      if (quiet < QUIET_NAMED) {
        quietNames += (quiet == 0 ? "" : ", ") + std::to_string(address) +
                      (rtu.name.empty() ? "" : " (" + rtu.name + ")");
      }
      ++quiet;
      continue;
    }
    out << "    " << rtuLabel(address, rtu.name) << ": "
        << plural(rtu.commErrors, "communication error", "communication errors") << ", "
        << plural(rtu.timeouts, "time-out", "time-outs");
    // The difference between outageCount and the kept outages is how many go unprinted, and the
    // note sits just before the last kept one. With 7 outages and 3 kept, two print, then "; 4
    // outages more", then the last.
    const std::uint64_t untold = rtu.outageCount - rtu.outages.size();
    for (std::size_t i = 0; i < rtu.outages.size(); ++i) {
      const Outage& o = rtu.outages[i];
      // Beyond the first outages only the last is kept: the ones between are counted.
      if (untold > 0 && i + 1 == rtu.outages.size()) {
        out << "; " << plural(untold, "outage", "outages") << " more";
      }
      out << "; failing from " << seconds(o.from);
      if (o.until) {
        out << " to " << seconds(*o.until) << " (" << seconds(*o.until - o.from) << ")";
      } else {
        // An outage still open at the end is measured up to the time the run ended.
        out << " to the end (" << seconds(facts.endedAt() - o.from) << ")";
      }
    }
    if (rtu.rbeReports > 0) out << "; " << plural(rtu.rbeReports, "RBE report", "RBE reports");
    if (rtu.alarmMessages > 0) {
      out << "; " << plural(rtu.alarmMessages, "alarm message", "alarm messages");
    }
    out << "\n";
  }
  if (quiet > 0) {
    // Each named, so that a reader knows which RTU was quiet.
    if (quiet > QUIET_NAMED) {
      quietNames += " and " + std::to_string(quiet - QUIET_NAMED) + " more";
    }
    // "all" is said only when every RTU was quiet and there is more than one. 10 quiet of 10 reads
    // "all 10 RTUs: " with eight names and "and 2 more"; a single quiet RTU reads "RTU 5".
    out << "    " << (quiet == facts.rtus().size() && quiet > 1 ? "all " : "")
        << (quiet == 1 ? "RTU " : std::to_string(quiet) + " RTUs: ") << quietNames
        << ": no communication error, no time-out, no report and no alarm\n";
  }

  std::vector<std::string> silent;
  for (const auto& [id, gate] : facts.gates()) {
    // Only compiled gates of the signal kind count as silent; any other gate is left out whatever
    // its value count.
    if (gate.compiled() && gate.kind == KIND_SIGNAL && gate.values == 0) {
      silent.push_back(facts.gateLabel(id));
    }
  }
  out << "  gates that never got a value: "
      << (silent.empty() ? "none" : std::to_string(silent.size()) + ": " + list(silent)) << "\n";

  // With no refused addresses "none" ends the line. Otherwise the line ends empty, and each
  // refused gate follows on its own line with at most three reasons.
  out << "  refused addresses: " << (facts.refused().empty() ? "none" : "") << "\n";
  for (const auto& refused : facts.refused()) {
    out << "    gate " << facts.gateLabel(refused.gate) << " \"" << refused.address << "\": "
        << (refused.reasons.empty() ? "refused without a log line" : list(refused.reasons, 3))
        << "\n";
  }
}

namespace {

// "line 443" or "lines 443, 460 and 471": the expectations of one outcome, by their lines.
std::string linesOf(const std::vector<Judgement>& judgements, Outcome outcome) {
  std::vector<std::size_t> lines;
  for (const auto& j : judgements) {
    if (j.outcome == outcome) lines.push_back(j.line);
  }
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
    text += std::to_string(lines[i]);
  }
  return text;
}

const char* markOf(const Judgement& j) {
  // Each mark is six characters wide, so the expectation text starts in one column whatever the
  // outcome.
  return j.held() ? "ok    " : j.failed() ? "FAILED" : "open  ";
}

}  // namespace

bool printVerdict(std::ostream& out, const std::vector<Judgement>& judgements) {
  out << "\nverdict\n";
  if (judgements.empty()) {
    out << "  the plant states no expectations: nothing was checked\n";
    return true;
  }
  // Each expectation once, with its outcome; the last line counts them and names them by line.
  for (const auto& j : judgements) {
    // The detail goes on the next line indented nine spaces: the two-space indent, the
    // six-character mark and its space. That puts it under the expectation's text.
    out << "  " << markOf(j) << " " << j.what << "\n         "
        << (j.undecided() ? "not decided: " : "") << j.detail << "\n";
  }
  const auto failed = std::ranges::count_if(judgements, &Judgement::failed);
  const auto undecided = std::ranges::count_if(judgements, &Judgement::undecided);
  // Built up front because both the FAILED and the NOT DECIDED line may end with it; it is printed
  // only when something is undecided.
  const std::string openText = std::to_string(undecided) + " not decided (" +
                               linesOf(judgements, Outcome::Undecided) +
                               "): the run ended before " +
                               (undecided == 1 ? "its window closed or its write was played"
                                               : "their windows closed or their writes were "
                                                 "played");
  // A failure outranks undecided ones. With 5 expectations, 1 failed and 1 undecided, the line
  // starts "FAILED: 1 of 5 expectations does not hold" and ends with the not-decided part. NOT
  // DECIDED appears only when none fails.
  if (failed > 0) {
    out << "FAILED: " << failed << " of " << judgements.size() << " expectations "
        << (failed == 1 ? "does" : "do") << " not hold: " << linesOf(judgements, Outcome::Failed);
    if (undecided > 0) out << "; " << openText;
    out << "\n";
  } else if (undecided > 0) {
    out << "NOT DECIDED: " << judgements.size() - static_cast<std::size_t>(undecided) << " of "
        << judgements.size() << " expectations hold, none fails; " << openText << "\n";
  } else {
    out << "PASSED: all " << judgements.size() << " expectations hold\n";
  }
  // True only when nothing failed and nothing stayed undecided; an empty list already returned
  // true above.
  return failed == 0 && undecided == 0;
}

}  // namespace dedado::tools
