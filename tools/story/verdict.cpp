/*
 * Judges the plant's expectations against what the run showed. The constructor keeps one watch per
 * expectation. The story then feeds it reads, handed values, refused elements and ended outages,
 * and each call updates only the watches whose kind, window and RTU fit. RTUs are found by name in
 * the plant's list, compared without case. judgeAt turns every watch, together with the run's
 * facts, into a Judgement with its wording and outcome: judge does this once the run has ended,
 * and allDecided does it during the run. The watches point into plant.expectations, so the plant
 * must outlive the Verdict and keep that list unchanged.
 */
#include "story/verdict.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "outside/vpi.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

using standin::plant::Expectation;
using Kind = Expectation::Kind;

// NaN matches only NaN. The tolerance is relative for magnitudes above 1 and absolute below: for
// 12.6 it is 1.26e-5, for 0.5 it is 1e-6.
bool near(double actual, double expected) {
  if (std::isnan(actual) || std::isnan(expected)) return std::isnan(actual) && std::isnan(expected);
  // Values travel as single-precision floats: 12.6 arrives as 12.6000003814697.
  return std::fabs(actual - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

// The letters of M, A, C, Q in that order.
std::string canonicalFlags(const std::string& letters) {
  // "QAM" and "MAAQ" both become "MAQ", so order and repeated letters do not matter. Any letter
  // other than upper-case M, A, C or Q is dropped.
  std::string result;
  for (const char letter : std::string("MACQ")) {
    if (letters.find(letter) != std::string::npos) result += letter;
  }
  return result;
}

// The expected stamp is compared as text with isoStamp's output in reported, so the two formats
// must agree character for character.
std::string stampText(const standin::plant::RtuStamp& stamp) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", stamp.time.year,
                stamp.time.month, stamp.time.day, stamp.time.hour, stamp.time.minute,
                stamp.time.second, stamp.milliseconds);
  return text;
}

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Relearn breaks out to the final return, so the function returns a name on every path.
const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Write:
      return "write";
    case Kind::Read:
      return "read";
    case Kind::Outage:
      return "outage";
    case Kind::Alarm:
      return "alarm";
    case Kind::Rbe:
      return "rbe";
    case Kind::Relearn:
      break;
  }
  return "relearn";
}

// With no end and an after of 0 the window reads "during the run"; with no end and a later after
// it reads "after …".
std::string window(const Expectation& expect) {
  if (!expect.by) return expect.after > 0 ? "after " + seconds(expect.after) : "during the run";
  return "between " + seconds(expect.after) + " and " + seconds(*expect.by);
}

}  // namespace

const char* outcomeName(Outcome outcome) {
  return outcome == Outcome::Held ? "held" : outcome == Outcome::Failed ? "failed" : "undecided";
}

// Each watch stores the address of its expectation inside the plant. The gates named by flag
// expectations are collected so that readText says status bits only for those gates.
Verdict::Verdict(const standin::plant::Plant& plant) : plant_(plant) {
  for (const auto& expect : plant.expectations) {
    watches_.push_back({});
    watches_.back().expect = &expect;
    if (expect.flags && expect.gate) flagGates_.push_back(*expect.gate);
  }
}

// Both bounds are inclusive, and a missing `by` leaves the window open at the end.
bool Verdict::inWindow(const Expectation& expect, std::uint64_t at) const {
  return at >= expect.after && (!expect.by || at <= *expect.by);
}

bool Verdict::readMeets(const Expectation& expect, const ReadSeen& r) const {
  // Checks run in order. An expected value or flags also demand a done read, so a failed read
  // never meets them, whatever its value field holds.
  if (expect.result && r.result != *expect.result) return false;
  if ((expect.value || expect.flags) && r.result != VPI_DONE) return false;
  if (expect.value && !near(r.value, *expect.value)) return false;
  if (expect.flags && (!r.flags || canonicalFlags(*r.flags) != canonicalFlags(*expect.flags))) {
    return false;
  }
  if (expect.hostValue && (!r.hostValue || !near(*r.hostValue, *expect.hostValue))) return false;
  return true;
}

std::string Verdict::readText(const ReadSeen& r) const {
  std::string text = readResultWord(r.result);
  if (r.result == VPI_DONE) text += " with " + number(r.value);
  // The status bits are said for the gates whose bits an expectation looks at.
  if (r.flags && std::ranges::find(flagGates_, r.gate) != flagGates_.end()) {
    text += ", flags " + (r.flags->empty() ? std::string("none") : *r.flags);
  }
  if (r.hostValue) text += ", host value " + number(*r.hostValue);
  return text;
}

void Verdict::read(const ReadSeen& r) {
  for (auto& watch : watches_) {
    const Expectation& expect = *watch.expect;
    if (!inWindow(expect, r.at)) continue;
    // Once a read expectation is met, later reads are ignored. Until then, lastRead keeps the
    // newest read in the window that did not meet it, for the detail text.
    if (expect.kind == Kind::Read && expect.gate == r.gate && !watch.met) {
      if (readMeets(expect, r)) {
        watch.met = Seen{r.at, readText(r)};
      } else {
        watch.lastRead = Seen{r.at, readText(r)};
      }
    }
    // A relearn watch records each gate of the named RTU once, at its first done read inside the
    // window. A refusal is counted apart, by refused.
    if (expect.kind == Kind::Relearn && r.result == VPI_DONE) {
      const auto rtu = std::ranges::find_if(
          plant_.rtus, [&](const auto& config) { return upper(config.name) == upper(expect.rtu); });
      if (rtu != plant_.rtus.end() && rtu->address == r.rtuAddress &&
          std::ranges::find(watch.doneGates, r.gate) == watch.doneGates.end()) {
        watch.doneGates.push_back(r.gate);
      }
    }
  }
}

void Verdict::reported(const HandedValue& v, std::uint16_t rtuAddress) {
  for (auto& watch : watches_) {
    const Expectation& expect = *watch.expect;
    const bool alarm = expect.kind == Kind::Alarm;
    if (!alarm && expect.kind != Kind::Rbe) continue;
    // An alarm expectation takes only alarm values and an RBE expectation only RBE values.
    if (v.source != (alarm ? ValueSource::Alarm : ValueSource::Rbe)) continue;
    if (!inWindow(expect, v.at)) continue;
    if (expect.gate && v.gate != *expect.gate) continue;
    if (!expect.rtu.empty()) {
      const auto rtu = std::ranges::find_if(
          plant_.rtus, [&](const auto& config) { return upper(config.name) == upper(expect.rtu); });
      // If the named RTU is not in the plant, the value is not filtered by RTU at all.
      if (rtu != plant_.rtus.end() && rtu->address != rtuAddress) continue;
    }
    // candidates counts every value that passed the filters. matching, below, counts only those
    // that also pass the value, host value and stamp checks.
    ++watch.candidates;
    watch.lastCandidate = v;
    // The expected value is compared with the raw value; a handed value without a raw value never
    // matches it.
    if (expect.value && !(v.raw && near(*v.raw, *expect.value))) continue;
    if (expect.hostValue && !near(v.cooked, *expect.hostValue)) continue;
    if (expect.stamp &&
        (v.time == 0 || isoStamp(v.time, v.milliseconds) != stampText(*expect.stamp))) {
      continue;
    }
    if (!watch.firstMatch) watch.firstMatch = v;
    ++watch.matching;
  }
}

void Verdict::refused(std::uint16_t rtuAddress, std::uint64_t at) {
  for (auto& watch : watches_) {
    const Expectation& expect = *watch.expect;
    if (expect.kind != Kind::Relearn || !inWindow(expect, at)) continue;
    const auto rtu = std::ranges::find_if(
        plant_.rtus, [&](const auto& config) { return upper(config.name) == upper(expect.rtu); });
    if (rtu == plant_.rtus.end() || rtu->address != rtuAddress) continue;
    // The first refusal's time is set on the first count only; lastRefusal moves with each
    // refusal.
    if (watch.refusals++ == 0) watch.firstRefusal = at;
    watch.lastRefusal = at;
  }
}

void Verdict::outageEnded(std::uint16_t rtuAddress, const Outage& outage) {
  for (auto& watch : watches_) {
    const Expectation& expect = *watch.expect;
    if (expect.kind != Kind::Outage) continue;
    const auto rtu = std::ranges::find_if(
        plant_.rtus, [&](const auto& config) { return upper(config.name) == upper(expect.rtu); });
    if (rtu == plant_.rtus.end() || rtu->address != rtuAddress) continue;
    // The first outage is recorded before the window check, so the detail can name an outage that
    // began outside the window.
    if (!watch.firstOutage) watch.firstOutage = outage.from;
    // The first outage that met the expectation is kept; later outages do not replace it.
    if (watch.outageMet || !inWindow(expect, outage.from)) continue;
    watch.outageInWindow = outage;
    // It is met when the RTU came back by `by`, or at any time if there is no `by`.
    if (outage.until && (!expect.by || *outage.until <= *expect.by)) watch.outageMet = outage;
  }
}

std::vector<Judgement> Verdict::judge(const RunFacts& facts) const {
  // The window ends are now known, so no window stays open past the run's end.
  return judgeAt(facts, facts.endedAt(), true);
}

bool Verdict::allDecided(const RunFacts& facts, std::uint64_t now) const {
  // Undecided here means a window or write is still open, so allDecided turns true only once every
  // expectation is settled or past its window.
  return std::ranges::none_of(judgeAt(facts, now, false), &Judgement::undecided);
}

std::vector<Judgement> Verdict::judgeAt(const RunFacts& facts, std::uint64_t endedAt,
                                        bool ended) const {
  // While the run goes on, a window without `by` reaches to an end not known yet.
  const auto end = [&](const Expectation& expect) {
    // During the run, a window without `by` ends at UINT64_MAX, so windowOpen below stays true.
    return expect.by.value_or(ended ? endedAt : UINT64_MAX);
  };
  const auto rtuText = [&](const std::string& name) {
    const auto address = facts.rtuAddress(name);
    return address ? rtuLabel(*address, facts.rtuName(*address)) : "RTU " + name;
  };

  std::vector<Judgement> judgements;
  for (const auto& watch : watches_) {
    const Expectation& expect = *watch.expect;
    Judgement j;
    bool held = false;
    // Something that settles it whatever the rest of the window brings: a write's answer, a
    // thing that must never happen seen happening.
    bool settled = false;
    switch (expect.kind) {
      case Kind::Write: {
        const WriteFacts* found = nullptr;
        for (const auto& w : facts.writes()) {
          // The first write to the gate matches; when the expectation gives a time, it must also
          // match the scheduled time exactly.
          if (w.gate == *expect.gate && (!expect.at || w.scheduledAt == *expect.at)) {
            found = &w;
            break;
          }
        }
        j.what = "the scenario's write to gate " + facts.gateLabel(*expect.gate) +
                 (expect.at ? " at " + seconds(*expect.at) : "") + " answers " +
                 writeResultWord(*expect.result);
        if (found == nullptr || !found->result) {
          // Refused at compile, it is never played: a failure. Not reached by the run: open.
          const bool refused = found != nullptr && found->startedAt != 0;
          // Only a refused write settles as failed; one the run never reached stays undecided.
          settled = refused;
          j.detail = refused ? "never played: its gate's address was refused"
                             : "never played: the run ended first";
          break;
        }
        settled = true;
        held = *found->result == *expect.result;
        j.detail = std::string(held ? "" : "it answered ") + writeResultWord(*found->result) +
                   " at " + seconds(found->endedAt) + " (the write of " + number(found->value) +
                   " began at " + seconds(found->startedAt) + ")";
        break;
      }
      case Kind::Read: {
        j.what = std::string(expect.never ? "no read" : "a read") + " of gate " +
                 facts.gateLabel(*expect.gate) + " " + window(expect) + " answers";
        if (expect.result) j.what += std::string(" ") + readResultWord(*expect.result);
        if (expect.value) j.what += " with " + number(*expect.value);
        if (expect.flags) {
          j.what += ", flags " + (expect.flags->empty() ? std::string("none") : *expect.flags);
        }
        if (expect.hostValue) j.what += ", host value " + number(*expect.hostValue);
        if (watch.met) {
          // For a "never" expectation a met read means failure, and it is settled at once.
          held = !expect.never;
          settled = true;
          j.detail = (expect.never ? "it did at " : "met at ") + seconds(watch.met->at) + ": " +
                     watch.met->text;
        } else if (expect.never) {
          // "Never" holds so far but is not settled, so it stays undecided until the window
          // closes.
          held = true;
          j.detail = !watch.lastRead
                         ? "met: no read of the gate in the window"
                         : "met: none did; the last read in the window, at " +
                               seconds(watch.lastRead->at) + ", answered " + watch.lastRead->text;
        } else {
          j.detail = !watch.lastRead
                         ? "no read of the gate in the window"
                         : "not so: the last read in the window, at " +
                               seconds(watch.lastRead->at) + ", answered " + watch.lastRead->text;
        }
        break;
      }
      case Kind::Outage: {
        j.what = rtuText(expect.rtu) + " is seen failing " + window(expect) + " and is back " +
                 (expect.by ? "by " + seconds(*expect.by) : "before the run ends");
        const auto address = facts.rtuAddress(expect.rtu);
        const auto rtu = address ? facts.rtus().find(*address) : facts.rtus().end();
        // The outage still open at the end counts as begun, never as back.
        std::optional<Outage> inWindow = watch.outageInWindow;
        std::optional<std::uint64_t> first = watch.firstOutage;
        // outageEnded only sees outages that ended, so an outage still open is looked at here from
        // the facts.
        if (rtu != facts.rtus().end() && rtu->second.failing()) {
          const Outage& open = rtu->second.outages.back();
          if (!first) first = open.from;
          // An open outage that began in the window is reported as in the window but never counts
          // as met.
          if (!watch.outageMet && open.from >= expect.after && open.from <= end(expect)) {
            inWindow = open;
          }
        }
        if (!first) {
          j.detail = "no communication error of the RTU in the run";
        } else if (watch.outageMet) {
          const Outage& o = *watch.outageMet;
          held = true;
          settled = true;
          j.detail = "failing from " + seconds(o.from) + " (" + std::to_string(o.errors) +
                     " communication errors), back at " + seconds(*o.until) + ": " +
                     seconds(*o.until - o.from);
        } else if (!inWindow) {
          j.detail = "its outages began outside the window (the first at " + seconds(*first) + ")";
        } else {
          j.detail = "failing from " + seconds(inWindow->from) + ", " +
                     (inWindow->until ? "back only at " + seconds(*inWindow->until) : "never back");
        }
        break;
      }
      case Kind::Alarm:
      case Kind::Rbe: {
        const bool alarm = expect.kind == Kind::Alarm;
        const std::string target = expect.gate ? "gate " + facts.gateLabel(*expect.gate)
                                               : "the gates of " + rtuText(expect.rtu);
        if (expect.never) {
          j.what = (alarm ? "no alarm for " : "no RBE value for ") + target;
        } else {
          j.what = alarm ? "an alarm for " + target : "RBE reports hand " + target;
        }
        // The count is worded only for RBE, though the count check below applies to alarms too.
        if (!alarm && expect.count > 1) {
          j.what += " at least " + std::to_string(expect.count) + " values";
        }
        if (expect.value) {
          j.what += (alarm || expect.never ? " with " : " the value ") + number(*expect.value);
        }
        if (expect.hostValue) j.what += " (host value " + number(*expect.hostValue) + ")";
        if (expect.stamp) j.what += ", RTU time " + stampText(*expect.stamp);
        j.what += " " + window(expect);
        auto describe = [&](const HandedValue& v) {
          std::string text =
              "gate " + facts.gateLabel(v.gate) + " " + (v.raw ? number(*v.raw) : number(v.cooked));
          if (v.raw && !near(*v.raw, v.cooked)) text += " (host " + number(v.cooked) + ")";
          if (alarm) {
            text += v.time != 0 ? ", RTU time " + isoStamp(v.time, v.milliseconds) : ", untimed";
          }
          return text + " at " + seconds(v.at);
        };
        const std::uint64_t count = watch.matching;
        if (expect.never) {
          // For "never", one matching value settles it as failed; no match holds only once the
          // window has closed.
          held = !watch.firstMatch;
          settled = watch.firstMatch.has_value();
          if (watch.firstMatch) {
            j.detail = "it did: " + describe(*watch.firstMatch) +
                       (count > 1 ? " (" + std::to_string(count) + " in the window)" : "");
          } else {
            j.detail = "met: none" +
                       (watch.candidates > 0
                            ? " of the " + std::to_string(watch.candidates) + " in the window"
                            : std::string(" in the window"));
          }
        } else if (count >= expect.count && watch.firstMatch) {
          held = true;
          settled = true;
          j.detail = "met: " + describe(*watch.firstMatch) +
                     (count > 1 ? " (" + std::to_string(count) + " in the window)" : "");
        } else if (watch.lastCandidate) {
          j.detail = std::to_string(count) + " matching of " + std::to_string(watch.candidates) +
                     " in the window; the last: " + describe(*watch.lastCandidate);
        } else {
          j.detail = std::string("no ") + (alarm ? "alarm" : "RBE value") + " for it in the window";
        }
        break;
      }
      case Kind::Relearn: {
        j.what = "every plain gate of " + rtuText(expect.rtu) + " reads done " + window(expect) +
                 ", with no element refused";
        const auto address = facts.rtuAddress(expect.rtu);
        std::vector<std::string> missing;
        std::size_t gates = 0;
        for (const auto& [id, gate] : facts.gates()) {
          // Only compiled plain signal gates at the RTU's address count; if the RTU name resolves
          // to no address, no gate counts.
          if (!gate.compiled() || gate.kind != KIND_SIGNAL || !address ||
              gate.rtuAddress != *address) {
            continue;
          }
          ++gates;
          if (std::ranges::find(watch.doneGates, id) == watch.doneGates.end()) {
            missing.push_back(facts.gateLabel(id));
          }
        }
        // An RTU with no such gate fails, rather than holding with nothing checked.
        held = gates > 0 && missing.empty() && watch.refusals == 0;
        if (gates == 0) {
          j.detail = "the RTU has no plain gate in the run";
        } else if (held) {
          j.detail = "met: " + std::to_string(gates) + " gates read done, no element refused";
        } else {
          if (watch.refusals > 0) {
            j.detail = std::to_string(watch.refusals) +
                       " elements refused in the window, the first at " +
                       seconds(watch.firstRefusal) + ", the last at " + seconds(watch.lastRefusal);
          }
          if (!missing.empty()) {
            if (!j.detail.empty()) j.detail += "; ";
            j.detail += "no read done in the window for gate";
            j.detail += missing.size() > 1 ? "s " : " ";
            // At most eight missing gates are named; the rest are counted.
            for (std::size_t i = 0; i < missing.size() && i < 8; ++i) {
              j.detail += (i > 0 ? ", " : "") + missing[i];
            }
            if (missing.size() > 8) {
              j.detail += " and " + std::to_string(missing.size() - 8) + " more";
            }
          }
        }
        break;
      }
    }
    // After the run ends, a window without `by` ends at endedAt, so it is closed.
    const bool windowOpen = end(expect) > endedAt;
    if (expect.kind == Kind::Write) {
      // A write has no window: it stays undecided until it is answered or refused.
      j.outcome = held ? Outcome::Held : settled ? Outcome::Failed : Outcome::Undecided;
    } else if (expect.kind == Kind::Relearn) {
      // Every gate must read done in the window and none be refused: a refusal settles it.
      j.outcome = watch.refusals > 0 ? Outcome::Failed
                  : windowOpen       ? Outcome::Undecided
                  : held             ? Outcome::Held
                                     : Outcome::Failed;
    } else {
      // A settled expectation is decided at once; an unsettled one waits for its window, and is
      // then judged on whether it held.
      j.outcome = settled      ? (held ? Outcome::Held : Outcome::Failed)
                  : windowOpen ? Outcome::Undecided
                  : held       ? Outcome::Held
                               : Outcome::Failed;
    }
    // The plant line number is put in front of the wording, so that each judgement can be traced
    // to its source line.
    j.what = "line " + std::to_string(expect.line) + ": " + j.what;
    if (!expect.note.empty()) j.what += " (" + expect.note + ")";
    // A window the run did not reach to its end may still be met: not decided, and why.
    if (j.undecided() && expect.kind != Kind::Write) {
      // Only undecided expectations with a window get the explanation; an undecided write already
      // says the run ended first.
      j.detail += "; the run ended at " + seconds(endedAt) + ", before the window closed at " +
                  seconds(end(expect));
    }
    j.line = expect.line;
    j.kind = kindName(expect.kind);
    j.gate = expect.gate;
    if (!expect.rtu.empty()) {
      // The RTU's address and name are attached only when the expectation names an RTU and that
      // name resolves in the facts.
      j.rtu = facts.rtuAddress(expect.rtu);
      if (j.rtu) j.rtuName = facts.rtuName(*j.rtu);
    }
    judgements.push_back(std::move(j));
  }
  return judgements;
}

}  // namespace dedado::tools
