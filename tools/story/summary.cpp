/*
 * Prints the end-of-run report from a RunFacts and the list of judgements. printSummary works
 * through the facts in a fixed order (scans, reads, writes, handed values, alarms and RBE traffic,
 * element error codes, per-RTU lines, silent gates, refused addresses) and writes each as indented
 * lines. printVerdict then lists each judgement, prints PASSED or FAILED with the failing ones
 * repeated, and returns whether all held. Two local helpers shape the wording: plural joins a
 * count to its noun, and list joins labels and cuts long lists short. Neither function keeps
 * state; both only write to the stream they are given.
 */
#include "story/summary.h"

#include <algorithm>

#include "openbsi/rdb_server.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 alarm messages" and 1 gives "1 alarm
// message".
std::string plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "a, b and c"; at most `shown` of them, and how many more.
std::string list(const std::vector<std::string>& items, std::size_t shown = 10) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
    // The last shown item is preceded by " and " only when it is also the last item of all. With
    // 12 items and shown 10, all ten are joined by ", " and the tail adds " and 2 more". An empty
    // vector gives an empty string.
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
  return text;
}

}  // namespace

void printSummary(std::ostream& out, const RunFacts& facts, std::uint32_t scanMilliseconds) {
  out << "\nsummary\n";
  const auto& scans = facts.scanDurations();
  out << "  scans: " << scans.size() << " whole";
  if (!scans.empty()) {
    const auto slowest = *std::ranges::max_element(scans);
    // Only scans strictly longer than the period count as slow; one that takes exactly the period
    // does not.
    const auto slow = std::ranges::count_if(scans, [&](auto d) { return d > scanMilliseconds; });
    out << ", the slowest " << seconds(slowest) << " (period " << seconds(scanMilliseconds) << ")";
    if (slow > 0) out << ", " << slow << " longer than the period";
  }
  // scanCut holds the gates done and the gates in the scan that was cut off. That scan's number is
  // one past the whole scans counted.
  if (const auto cut = facts.scanCut()) {
    out << "; the run ended during scan " << scans.size() + 1 << ", after " << cut->first << " of "
        << cut->second << " gates";
  }
  out << "\n";
  const auto reads = facts.readsByResult();
  // readsByResult is indexed by result: slot 0 holds done, 1 pending and 2 failed.
  out << "  reads: " << reads[0] + reads[1] + reads[2] << ": " << reads[0] << " done, " << reads[1]
      << " pending (no value yet), " << reads[2] << " failed (communication)\n";

  std::array<std::uint64_t, 3> writes{};
  std::vector<std::string> late;
  std::vector<std::string> unplayed;
  for (const auto& w : facts.writes()) {
    const std::string label = "gate " + facts.gateLabel(w.gate) + " at " + seconds(w.scheduledAt);
    // A write with no result never played, so it is listed by label only and left out of the
    // outcome counts.
    if (!w.result) {
      unplayed.push_back(label);
      continue;
    }
    // Results outside 0..2 are kept out of the three columns, so the total printed counts only
    // those columns.
    if (*w.result >= 0 && *w.result < 3) ++writes[static_cast<std::size_t>(*w.result)];
    // A write is late when it started at least 100 ms after its scheduled time. With scheduled
    // 5000, a start at 5100 is late and a start at 5099 is not.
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

  std::uint64_t timed = 0;
  std::uint64_t untimed = 0;
  // Only alarm values are split, by whether they carry an RTU time; a time of 0 counts as untimed.
  for (const auto& v : facts.reported()) {
    if (v.source != ValueSource::Alarm) continue;
    ++(v.time != 0 ? timed : untimed);
  }
  std::uint64_t alarmMessages = 0;
  std::uint64_t reports = 0;
  std::uint64_t acks = 0;
  std::uint64_t full = 0;
  std::uint64_t refresh = 0;
  std::uint64_t reinits = 0;
  // These are totals summed over every RTU before any per-RTU line is printed.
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
      // The code is narrowed to a byte for the lookup. A null meaning is printed as a code the
      // simulated RTU does not send.
      const char* meaning = standin::sim::elementErrorMeaning(static_cast<std::uint8_t>(code));
      out << "\n    " << count << " x code " << code << " ("
          << (meaning != nullptr ? meaning : "not a code the simulated RTU sends") << ")";
    }
    out << "\n";
  }

  out << "  RTUs:\n";
  std::size_t quiet = 0;
  for (const auto& [address, rtu] : facts.rtus()) {
    // RTUs with all five counters at zero get no line of their own; they are only counted, for the
    // closing line.
    if (rtu.commErrors == 0 && rtu.timeouts == 0 && rtu.rbeReports == 0 && rtu.alarmMessages == 0 &&
        rtu.reinitRequests == 0) {
      ++quiet;
      continue;
    }
    out << "    " << rtuLabel(address, rtu.name) << ": "
        << plural(rtu.commErrors, "communication error", "communication errors") << ", "
        << plural(rtu.timeouts, "time-out", "time-outs");
    for (const auto& o : rtu.outages) {
      out << "; failing from " << seconds(o.from);
      if (o.until) {
        out << " to " << seconds(*o.until) << " (" << seconds(*o.until - o.from) << ")";
      } else {
        // An outage with no end is still open and is measured up to the run's end time.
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
    // If every RTU was quiet, this prints "all 3 RTUs"; otherwise it prints "2 RTUs more", after
    // the RTUs already listed.
    out << "    " << (quiet == facts.rtus().size() ? "all " : "") << plural(quiet, "RTU", "RTUs")
        << (quiet == facts.rtus().size() ? "" : " more")
        << ": no communication error, no time-out, no report and no alarm\n";
  }

  std::vector<std::string> silent;
  for (const auto& [id, gate] : facts.gates()) {
    const HostGate* host = facts.gate(id);
    // A gate counts as silent only if the host knows it, compiled it as a plain signal, and it got
    // no value. Gates that failed to compile are covered by the refused list below.
    if (host != nullptr && host->compiled() && host->io.kind == KIND_SIGNAL && gate.values == 0) {
      silent.push_back(facts.gateLabel(id));
    }
  }
  out << "  gates that never got a value: "
      << (silent.empty() ? "none" : std::to_string(silent.size()) + ": " + list(silent)) << "\n";

  // The header line ends with "none" when the list is empty; otherwise each refused address
  // follows on its own line.
  out << "  refused addresses: " << (facts.refused().empty() ? "none" : "") << "\n";
  for (const auto& refused : facts.refused()) {
    // At most three reasons are shown per address, with the rest counted.
    out << "    gate " << facts.gateLabel(refused.gate) << " \"" << refused.address << "\": "
        << (refused.reasons.empty() ? "refused without a log line" : list(refused.reasons, 3))
        << "\n";
  }
}

bool printVerdict(std::ostream& out, const std::vector<Judgement>& judgements) {
  const auto held = std::ranges::count_if(judgements, &Judgement::held);
  out << "\nverdict\n";
  // A plant without expectations counts as passed.
  if (judgements.empty()) {
    out << "  the plant states no expectations: nothing was checked\n";
    return true;
  }
  for (const auto& j : judgements) {
    out << "  " << (j.held ? "ok    " : "FAILED") << " " << j.what << "\n         " << j.detail
        << "\n";
  }
  // The size is cast to a signed type so that the subtraction with count_if's signed result stays
  // signed.
  const auto failed = static_cast<std::ptrdiff_t>(judgements.size()) - held;
  if (failed == 0) {
    out << "PASSED: all " << judgements.size() << " expectations hold\n";
  } else {
    out << "FAILED: " << failed << " of " << judgements.size() << " expectations "
        << (failed == 1 ? "does" : "do") << " not hold:";
    for (const auto& j : judgements) {
      if (!j.held) out << "\n  " << j.what << "\n    " << j.detail;
    }
    out << "\n";
  }
  return failed == 0;
}

}  // namespace dedado::tools
