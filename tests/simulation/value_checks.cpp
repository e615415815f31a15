// own-value, value-held, read-answer.

#include <bit>
#include <cstdio>

#include "checker.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"

namespace dedado::simulation {

namespace {

std::string rawText(std::uint32_t raw) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%08X (%g, or state %u)", raw,
                static_cast<double>(std::bit_cast<float>(raw)), raw >> 16);
  return text;
}

std::string stateText(const standin::sim::Signal& state) {
  char text[48];
  if (state.analog) {
    std::snprintf(text, sizeof text, "%g", static_cast<double>(state.value));
  } else {
    std::snprintf(text, sizeof text, "%s", state.on() ? "on" : "off");
  }
  return text;
}

// What a message is, in a few words: an alarm, an RBE report, or a reply to which request.
std::string messageKind(const standin::sim::Delivery& delivery,
                        const std::vector<standin::sim::Request>& requests) {
  const auto type =
      static_cast<std::uint16_t>(delivery.message.header[8] | delivery.message.header[9] << 8);
  if (type == MSG_ALARM) return "an alarm message";
  if (type == MSG_RBE) return "an RBE report";
  if (!delivery.origin.answers) return "a message";
  const auto& request = requests[*delivery.origin.answers];
  if (request.data.empty()) return "a reply";
  const bool byName = request.data[0] == 0x04;
  const std::size_t elements = delivery.origin.carried.size();
  return std::string("a reply to a read of ") + std::to_string(elements) + " signal" +
         (elements == 1 ? "" : "s") + (byName ? " by name" : " by MSD");
}

std::uint32_t cellWord(const tools::ValueCell& cell) {
  return static_cast<std::uint32_t>(cell[0] | cell[1] << 8 | cell[2] << 16) |
         static_cast<std::uint32_t>(cell[3]) << 24;
}

}  // namespace

bool holdsRaw(const standin::sim::Signal& state, std::uint32_t raw) {
  if (state.analog) return std::bit_cast<std::uint32_t>(state.value) == raw;
  return (raw >> 16) == (state.on() ? 1u : 0u);
}

void Checker::checkHandOver(const HandOver& handed) {
  const std::int32_t gate = handed.put.gateId;
  if (!handed.put.raw) return;  // a value the driver did not have the host cook: none such
  const std::uint32_t raw = *handed.put.raw;
  lastRaw_[gate] = raw;
  counted("own-value");
  if (!handed.delivery) {
    fail("own-value", gateText(gate) + " was handed " + rawText(raw) + " before any message");
    return;
  }
  const auto& delivery = truth_.deliveries()[*handed.delivery];
  // Garbage by design: a value cut short cannot be told from a whole one.
  if (delivery.origin.injected) return;
  const auto target = targets_.find(gate);
  if (target == targets_.end() || target->second.form != GateTarget::Form::Plain) {
    fail("own-value", gateText(gate) + ", which is no signal gate, was handed " + rawText(raw));
    return;
  }
  // Two signals of one RTU swapped between gates across runs: the file's MSD names another
  // signal of the gate's RTU at the RTU's own database version, which no driver can see.
  if (crossed(gate)) return;
  // An injected message may have taught the gate any MSD (see noteLearnt).
  if (tainted_.contains(gate)) return;
  const auto own = ownSignal(gate);
  if (!own) {
    fail("own-value",
         gateText(gate) + " names no signal of the plant, yet was handed " + rawText(raw));
    return;
  }
  const standin::sim::CarriedSignal* carried = nullptr;
  std::string carriedText;
  for (const auto& element : delivery.origin.carried) {
    if (!element) continue;
    const SignalKey key{delivery.origin.rtuAddress, element->signal};
    carriedText +=
        (carriedText.empty() ? "" : ", ") + signalText(key) + " " + stateText(element->state);
    if (key == *own && holdsRaw(element->state, raw)) carried = &*element;
  }
  if (carried != nullptr && delivery.origin.answers) {
    replied_[gate].emplace_back(handed.put.stamp.at,
                                truth_.requests()[*delivery.origin.answers].at);
    checkPollSaved(handed, *carried);
  }
  // What a plant file can state of it: the gate never takes this value there, where the gate's
  // own signal never held it.
  std::optional<Violation::Evidence> evidence;
  if (!truth_.heldBetween(*own, 0, handed.put.stamp.at,
                          [&](const standin::sim::Signal& s) { return holdsRaw(s, raw); })) {
    const auto type =
        static_cast<std::uint16_t>(delivery.message.header[8] | delivery.message.header[9] << 8);
    using Source = Violation::Evidence::Source;
    evidence = Violation::Evidence{type == MSG_ALARM ? Source::Alarm
                                   : type == MSG_RBE ? Source::Rbe
                                                     : Source::Reply,
                                   gate, raw, handed.put.stamp.at, 0};
  }
  if (carried == nullptr) {
    fail("own-value",
         gateText(gate) + " (" + signalText(*own) + ") was handed " + rawText(raw) + " from " +
             messageKind(delivery, truth_.requests()) + " of RTU " +
             std::to_string(delivery.origin.rtuAddress) + " built at " +
             std::to_string(delivery.origin.builtAt) + " ms carrying " +
             (carriedText.empty() ? "no signal" : carriedText),
         evidence);
  }

  counted("value-held");
  const std::uint64_t since = truth_.knownRebuild(own->first, handed.put.stamp.sequence);
  if (!truth_.heldBetween(*own, since, handed.put.stamp.at,
                          [&](const standin::sim::Signal& s) { return holdsRaw(s, raw); })) {
    fail("value-held",
         gateText(gate) + " was handed " + rawText(raw) + ", which " + signalText(*own) +
             " never held from " + std::to_string(since) +
             " ms (its RTU's latest rebuild the driver knew of) to " +
             std::to_string(handed.put.stamp.at) + " ms",
         evidence);
  }
}

void Checker::checkRead(const HostStep& step) {
  if (step.result != VPI_DONE) return;
  const auto target = targets_.find(step.gate);
  if (target == targets_.end()) return;
  const GateTarget& t = target->second;
  if (t.form == GateTarget::Form::Plain) {
    counted("read-answer");
    const auto last = lastRaw_.find(step.gate);
    const std::uint32_t cell = cellWord(step.cell);
    const Violation::Evidence evidence{Violation::Evidence::Source::Read, step.gate, cell,
                                       step.endedAt, 0};
    if (last == lastRaw_.end()) {
      fail("read-answer",
           "a read of " + gateText(step.gate) + " answered done with " + rawText(cell) +
               ", but no value was ever handed over for it",
           evidence);
    } else if (last->second != cell) {
      fail("read-answer",
           "a read of " + gateText(step.gate) + " answered done with " + rawText(cell) +
               ", but the last value handed over was " + rawText(last->second),
           evidence);
    }
    return;
  }
  if (t.form != GateTarget::Form::Bit) return;
  counted("read-answer");
  if (!t.slot || !lastRaw_.contains(*t.slot)) {
    fail("read-answer", "a read of bit gate " + gateText(step.gate) +
                            " answered done, but no value was ever handed over for its slot");
    return;
  }
  if ((crossed(*t.slot)) || tainted_.contains(*t.slot)) {
    return;
  }
  const auto own = ownSignal(step.gate);
  if (!own) return;  // a slot shared with a gate of no signal: nothing to compare
  const unsigned state = static_cast<unsigned>(step.cell[2] | step.cell[3] << 8);
  const char bit = t.bit;
  const bool held = truth_.heldBetween(*own, 0, step.endedAt, [&](const standin::sim::Signal& s) {
    bool value = bit == 'M' ? s.m : bit == 'A' ? s.a : bit == 'C' ? s.c : s.q;
    if (state == (value ? 1u : 0u)) return true;
    // An RBE element's status byte carries a logical signal's state where an analog's carries Q,
    // and the driver keeps the byte as it came.
    return bit == 'Q' && !s.analog && state == (s.on() ? 1u : 0u);
  });
  if (!held) {
    fail("read-answer", "a read of bit gate " + gateText(step.gate) + " answered " +
                            std::to_string(state) + ", a state " + std::string(1, bit) + " of " +
                            signalText(*own) + " never had");
  }
}

}  // namespace dedado::simulation
