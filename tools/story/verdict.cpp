#include "story/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/run_text.h"

namespace dedado::tools {

namespace {

using standin::plant::Expectation;
using Kind = Expectation::Kind;

bool near(double actual, double expected) {
  if (std::isnan(actual) || std::isnan(expected)) return std::isnan(actual) && std::isnan(expected);
  // Values travel as single-precision floats: 12.6 arrives as 12.6000003814697.
  return std::fabs(actual - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

// The letters of M, A, C, Q in that order.
std::string canonicalFlags(const std::string& letters) {
  std::string result;
  for (const char letter : std::string("MACQ")) {
    if (letters.find(letter) != std::string::npos) result += letter;
  }
  return result;
}

std::string stampText(const standin::plant::RtuStamp& stamp) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", stamp.time.year,
                stamp.time.month, stamp.time.day, stamp.time.hour, stamp.time.minute,
                stamp.time.second, stamp.milliseconds);
  return text;
}

class Judge {
 public:
  explicit Judge(const RunFacts& facts) : facts_(facts) {}

  Judgement operator()(const Expectation& expect) const {
    Judgement judgement;
    switch (expect.kind) {
      case Kind::Write:
        judgement = write(expect);
        break;
      case Kind::Read:
        judgement = read(expect);
        break;
      case Kind::Outage:
        judgement = outage(expect);
        break;
      case Kind::Alarm:
      case Kind::Rbe:
        judgement = reported(expect);
        break;
      case Kind::Relearn:
        judgement = relearn(expect);
        break;
    }
    judgement.what = "line " + std::to_string(expect.line) + ": " + judgement.what;
    if (!expect.note.empty()) judgement.what += " (" + expect.note + ")";
    // A window the run did not reach to its end can still have been met; if not, say why.
    if (!judgement.held && end(expect) > facts_.endedAt()) {
      judgement.detail += "; the run ended at " + seconds(facts_.endedAt()) +
                          ", before the window closed at " + seconds(end(expect));
    }
    return judgement;
  }

 private:
  std::uint64_t end(const Expectation& expect) const {
    return expect.by.value_or(facts_.endedAt());
  }

  std::string window(const Expectation& expect) const {
    if (!expect.by) return expect.after > 0 ? "after " + seconds(expect.after) : "during the run";
    return "between " + seconds(expect.after) + " and " + seconds(*expect.by);
  }

  std::string rtuText(const std::string& name) const {
    const auto address = facts_.rtuAddress(name);
    return address ? rtuLabel(*address, facts_.rtuName(*address)) : "RTU " + name;
  }

  // The host's value of the gate at clock time `at`: the last handed over at or before it.
  static std::optional<double> hostValueAt(const GateFacts& gate, std::uint64_t at) {
    std::optional<double> value;
    for (const auto& handed : gate.valueHistory) {
      if (handed.at > at) break;
      value = handed.cooked;
    }
    return value;
  }

  Judgement write(const Expectation& expect) const {
    Judgement j;
    const WriteRecord* found = nullptr;
    for (const auto& w : facts_.writes()) {
      if (w.gate == *expect.gate && (!expect.at || w.scheduledAt == *expect.at)) {
        found = &w;
        break;
      }
    }
    j.what = "the scenario's write to gate " + facts_.gateLabel(*expect.gate) +
             (expect.at ? " at " + seconds(*expect.at) : "") + " answers " +
             writeResultWord(*expect.result);
    if (found == nullptr || !found->result) {
      j.detail = "never played";
      return j;
    }
    j.held = *found->result == *expect.result;
    j.detail = std::string(j.held ? "" : "it answered ") + writeResultWord(*found->result) +
               " at " + seconds(found->endedAt) + " (the write of " + number(found->value) +
               " began at " + seconds(found->startedAt) + ")";
    return j;
  }

  bool readMeets(const Expectation& expect, const GateFacts& gate, const ReadRecord& r) const {
    if (expect.result && r.result != *expect.result) return false;
    if ((expect.value || expect.flags) && r.result != VPI_DONE) return false;
    if (expect.value && !near(r.value, *expect.value)) return false;
    if (expect.flags && (!r.flags || canonicalFlags(*r.flags) != canonicalFlags(*expect.flags))) {
      return false;
    }
    if (expect.hostValue) {
      const auto host = hostValueAt(gate, r.at);
      if (!host || !near(*host, *expect.hostValue)) return false;
    }
    return true;
  }

  std::string readText(const GateFacts& gate, const ReadRecord& r) const {
    std::string text = readResultWord(r.result);
    if (r.result == VPI_DONE) text += " with " + number(r.value);
    if (r.flags) text += ", flags " + (r.flags->empty() ? std::string("none") : *r.flags);
    if (const auto host = hostValueAt(gate, r.at)) text += ", host value " + number(*host);
    return text;
  }

  Judgement read(const Expectation& expect) const {
    Judgement j;
    j.what = std::string(expect.never ? "no read" : "a read") + " of gate " +
             facts_.gateLabel(*expect.gate) + " " + window(expect) + " answers";
    if (expect.result) j.what += std::string(" ") + readResultWord(*expect.result);
    if (expect.value) j.what += " with " + number(*expect.value);
    if (expect.flags) {
      j.what += ", flags " + (expect.flags->empty() ? std::string("none") : *expect.flags);
    }
    if (expect.hostValue) j.what += ", host value " + number(*expect.hostValue);
    const auto found = facts_.gates().find(*expect.gate);
    const ReadRecord* last = nullptr;
    if (found != facts_.gates().end()) {
      for (const auto& r : found->second.history) {
        if (r.at < expect.after || r.at > end(expect)) continue;
        if (readMeets(expect, found->second, r)) {
          j.held = !expect.never;
          j.detail = (expect.never ? "it did at " : "met at ") + seconds(r.at) + ": " +
                     readText(found->second, r);
          return j;
        }
        last = &r;
      }
    }
    if (expect.never) {
      j.held = true;
      j.detail = last == nullptr
                     ? "met: no read of the gate in the window"
                     : "met: none did; the last read in the window, at " + seconds(last->at) +
                           ", answered " + readText(found->second, *last);
      return j;
    }
    j.detail = last == nullptr ? "no read of the gate in the window"
                               : "not so: the last read in the window, at " + seconds(last->at) +
                                     ", answered " + readText(found->second, *last);
    return j;
  }

  Judgement outage(const Expectation& expect) const {
    Judgement j;
    j.what = rtuText(expect.rtu) + " is seen failing " + window(expect) + " and is back " +
             (expect.by ? "by " + seconds(*expect.by) : "before the run ends");
    const auto address = facts_.rtuAddress(expect.rtu);
    const auto rtu = address ? facts_.rtus().find(*address) : facts_.rtus().end();
    if (rtu == facts_.rtus().end() || rtu->second.outages.empty()) {
      j.detail = "no communication error of the RTU in the run";
      return j;
    }
    const Outage* seen = nullptr;
    for (const auto& o : rtu->second.outages) {
      if (o.from < expect.after || o.from > end(expect)) continue;
      seen = &o;
      if (o.until && *o.until <= end(expect)) {
        j.held = true;
        j.detail = "failing from " + seconds(o.from) + " (" + std::to_string(o.errors) +
                   " communication errors), back at " + seconds(*o.until) + ": " +
                   seconds(*o.until - o.from);
        return j;
      }
    }
    if (seen == nullptr) {
      j.detail = "its outages began outside the window (the first at " +
                 seconds(rtu->second.outages.front().from) + ")";
    } else {
      j.detail = "failing from " + seconds(seen->from) + ", " +
                 (seen->until ? "back only at " + seconds(*seen->until) : "never back");
    }
    return j;
  }

  Judgement reported(const Expectation& expect) const {
    Judgement j;
    const bool alarm = expect.kind == Kind::Alarm;
    const ValueSource source = alarm ? ValueSource::Alarm : ValueSource::Rbe;
    std::optional<std::uint16_t> rtuAddress;
    if (!expect.rtu.empty()) rtuAddress = facts_.rtuAddress(expect.rtu);
    const std::string target = expect.gate ? "gate " + facts_.gateLabel(*expect.gate)
                                           : "the gates of " + rtuText(expect.rtu);
    if (expect.never) {
      j.what = (alarm ? "no alarm for " : "no RBE value for ") + target;
    } else {
      j.what = alarm ? "an alarm for " + target : "RBE reports hand " + target;
    }
    if (!alarm && expect.count > 1)
      j.what += " at least " + std::to_string(expect.count) + " values";
    if (expect.value) {
      j.what += (alarm || expect.never ? " with " : " the value ") + number(*expect.value);
    }
    if (expect.hostValue) j.what += " (host value " + number(*expect.hostValue) + ")";
    if (expect.stamp) j.what += ", RTU time " + stampText(*expect.stamp);
    j.what += " " + window(expect);

    std::uint64_t count = 0;
    std::uint64_t candidates = 0;
    const HandedValue* first = nullptr;
    const HandedValue* lastCandidate = nullptr;
    for (const auto& v : facts_.reported()) {
      if (v.source != source || v.at < expect.after || v.at > end(expect)) continue;
      if (expect.gate && v.gate != *expect.gate) continue;
      if (rtuAddress) {
        const HostGate* gate = facts_.gate(v.gate);
        if (gate == nullptr || gate->io.rtuAddress != *rtuAddress) continue;
      }
      ++candidates;
      lastCandidate = &v;
      if (expect.value && !(v.raw && near(*v.raw, *expect.value))) continue;
      if (expect.hostValue && !near(v.cooked, *expect.hostValue)) continue;
      if (expect.stamp &&
          (v.time == 0 || isoStamp(v.time, v.milliseconds) != stampText(*expect.stamp))) {
        continue;
      }
      if (first == nullptr) first = &v;
      ++count;
    }
    auto describe = [&](const HandedValue& v) {
      std::string text =
          "gate " + facts_.gateLabel(v.gate) + " " + (v.raw ? number(*v.raw) : number(v.cooked));
      if (v.raw && !near(*v.raw, v.cooked)) text += " (host " + number(v.cooked) + ")";
      if (alarm)
        text += v.time != 0 ? ", RTU time " + isoStamp(v.time, v.milliseconds) : ", untimed";
      return text + " at " + seconds(v.at);
    };
    if (expect.never) {
      j.held = first == nullptr;
      if (first != nullptr) {
        j.detail = "it did: " + describe(*first) +
                   (count > 1 ? " (" + std::to_string(count) + " in the window)" : "");
      } else {
        j.detail = "met: none" + (candidates > 0
                                      ? " of the " + std::to_string(candidates) + " in the window"
                                      : std::string(" in the window"));
      }
    } else if (count >= expect.count && first != nullptr) {
      j.held = true;
      j.detail = "met: " + describe(*first) +
                 (count > 1 ? " (" + std::to_string(count) + " in the window)" : "");
    } else if (lastCandidate != nullptr) {
      j.detail = std::to_string(count) + " matching of " + std::to_string(candidates) +
                 " in the window; the last: " + describe(*lastCandidate);
    } else {
      j.detail = std::string("no ") + (alarm ? "alarm" : "RBE value") + " for it in the window";
    }
    return j;
  }

  Judgement relearn(const Expectation& expect) const {
    Judgement j;
    j.what = "every plain gate of " + rtuText(expect.rtu) + " reads done " + window(expect) +
             ", with no element refused";
    const auto address = facts_.rtuAddress(expect.rtu);
    std::vector<std::string> missing;
    std::size_t gates = 0;
    for (const auto& [id, facts] : facts_.gates()) {
      const HostGate* host = facts_.gate(id);
      if (host == nullptr || !host->compiled() || host->io.kind != KIND_SIGNAL || !address ||
          host->io.rtuAddress != *address) {
        continue;
      }
      ++gates;
      const bool done = std::ranges::any_of(facts.history, [&](const ReadRecord& r) {
        return r.result == VPI_DONE && r.at >= expect.after && r.at <= end(expect);
      });
      if (!done) missing.push_back(facts_.gateLabel(id));
    }
    std::vector<std::uint64_t> refusals;
    if (address) {
      if (const auto rtu = facts_.rtus().find(*address); rtu != facts_.rtus().end()) {
        for (const auto at : rtu->second.elementErrors) {
          if (at >= expect.after && at <= end(expect)) refusals.push_back(at);
        }
      }
    }
    j.held = gates > 0 && missing.empty() && refusals.empty();
    if (gates == 0) {
      j.detail = "the RTU has no plain gate in the run";
    } else if (j.held) {
      j.detail = "met: " + std::to_string(gates) + " gates read done, no element refused";
    } else {
      if (!refusals.empty()) {
        j.detail = std::to_string(refusals.size()) +
                   " elements refused in the window, the first at " + seconds(refusals.front()) +
                   ", the last at " + seconds(refusals.back());
      }
      if (!missing.empty()) {
        if (!j.detail.empty()) j.detail += "; ";
        j.detail += "no read done in the window for gate";
        j.detail += missing.size() > 1 ? "s " : " ";
        for (std::size_t i = 0; i < missing.size() && i < 8; ++i) {
          j.detail += (i > 0 ? ", " : "") + missing[i];
        }
        if (missing.size() > 8) j.detail += " and " + std::to_string(missing.size() - 8) + " more";
      }
    }
    return j;
  }

  const RunFacts& facts_;
};

}  // namespace

std::vector<Judgement> judge(const standin::plant::Plant& plant, const RunFacts& facts) {
  std::vector<Judgement> judgements;
  const Judge judgeOne(facts);
  for (const auto& expect : plant.expectations) judgements.push_back(judgeOne(expect));
  return judgements;
}

std::vector<std::int32_t> gatesToWatch(const standin::plant::Plant& plant, const RunFacts& facts) {
  std::vector<std::int32_t> gates;
  for (const auto& expect : plant.expectations) {
    if (expect.gate &&
        (expect.kind == Kind::Read || expect.kind == Kind::Alarm || expect.kind == Kind::Rbe)) {
      gates.push_back(*expect.gate);
    }
    if (expect.kind != Kind::Relearn) continue;
    const auto address = facts.rtuAddress(expect.rtu);
    if (!address) continue;
    for (const auto& gate : plant.gates) {
      const HostGate* host = facts.gate(gate.id);
      if (host != nullptr && host->io.kind == KIND_SIGNAL && host->io.rtuAddress == *address) {
        gates.push_back(gate.id);
      }
    }
  }
  return gates;
}

}  // namespace dedado::tools
