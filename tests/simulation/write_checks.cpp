// write-taken.

#include <bit>

#include "checker.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"

namespace dedado::simulation {

namespace {

// The first data byte of an RDB request that marks it as a write, by MSD or by name; isWrite
// accepts either code.
constexpr std::uint8_t WRITE_BY_MSD = 0x80;
constexpr std::uint8_t WRITE_BY_NAME = 0x84;

// A request counts as a write only when its header's function byte is FN_RDB and its first data
// byte is one of the two write codes; the empty check keeps data[0] from being read on a request
// with no data.
bool isWrite(const standin::sim::Request& request) {
  return request.header[5] == FN_RDB && !request.data.empty() &&
         (request.data[0] == WRITE_BY_MSD || request.data[0] == WRITE_BY_NAME);
}

// The message id, little-endian in header bytes 6 and 7; checkWrite matches it against the gate's
// slot, so bytes 0x34 and 0x12 give id 0x1234.
std::uint16_t msgIdOf(const standin::sim::Request& request) {
  return static_cast<std::uint16_t>(request.header[6] | request.header[7] << 8);
}

// The RTU address, little-endian in header bytes 3 and 4.
std::uint16_t rtuOf(const standin::sim::Request& request) {
  return static_cast<std::uint16_t>(request.header[3] | request.header[4] << 8);
}

}  // namespace

// Steps that did not end done, and gates that are neither plain nor bit gates, are not counted;
// every other step must have a write request for its slot sent since requestsBefore, taken by the
// gate's own RTU, that left the gate's signal in the written state.
void Checker::checkWrite(const HostStep& step, std::size_t requestsBefore) {
  if (step.result != VPI_DONE) return;
  const auto target = targets_.find(step.gate);
  if (target == targets_.end()) return;
  const GateTarget& t = target->second;
  if (t.form != GateTarget::Form::Plain && t.form != GateTarget::Form::Bit) return;
  counted("write-taken");
  // A request the RTU served should have ended as VPI_REJECT, one it never served as
  // VPI_COMM_FAIL.
  auto evidence = [&](bool served) {
    return Violation::Evidence{Violation::Evidence::Source::Write, step.gate, 0, step.scheduledAt,
                               served ? VPI_REJECT : VPI_COMM_FAIL};
  };
  const std::string what = "the write of " + std::to_string(step.value) + " to " +
                           gateText(step.gate) + " at " + std::to_string(step.startedAt) +
                           " ms reported done";
  // The write request is found by the slot's id, so with no slot there is nothing to look for.
  if (!t.slot) {
    fail("write-taken", what + ", but the host has no plain gate for its slot");
    return;
  }
  // See checkHandOver: a gate whose file MSD names another signal of its RTU writes to it.
  if (crossed(*t.slot)) return;
  if (tainted_.contains(*t.slot)) return;  // an injected message may have taught it any MSD
  const auto own = ownSignal(step.gate);
  if (!own) {
    fail("write-taken", what + ", but the gate names no signal of the plant");
    return;
  }
  const standin::sim::Request* sent = nullptr;
  const auto& requests = truth_.requests();
  // Only requests made during this step are searched; the loop keeps the last match, so with
  // several writes for the slot the latest one is judged.
  for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
    if (isWrite(requests[i]) && msgIdOf(requests[i]) == *t.slot) sent = &requests[i];
  }
  if (sent == nullptr) {
    fail("write-taken", what + ", but no write request for it was sent");
    return;
  }
  // A request sent to the wrong RTU is reported as such even when it was served.
  if (rtuOf(*sent) != own->first || !sent->served) {
    fail("write-taken",
         what + ", but RTU " + std::to_string(own->first) + " never took its request (" +
             (rtuOf(*sent) != own->first ? "sent to another RTU" : "RTU offline") + ")",
         evidence(sent->served));
    return;
  }
  // taken lists the signals the RTU changed for this request.
  const auto taken = std::find_if(sent->taken.begin(), sent->taken.end(),
                                  [&](const auto& c) { return c.signal == own->second; });
  if (taken == sent->taken.end()) {
    std::string others;
    for (const auto& c : sent->taken) others += " " + signalText({own->first, c.signal});
    fail("write-taken",
         what + ", but the RTU did not take it on " + signalText(*own) +
             (others.empty() ? " (it took nothing)" : " (it took:" + others + ")"),
         evidence(true));
    return;
  }
  const auto& after = taken->state;
  // Any nonzero written value counts as on.
  const bool on = step.value != 0.0f;
  bool as = false;
  // A bit gate compares the chosen status bit, with any letter other than M, A or C read as Q.
  if (t.form == GateTarget::Form::Bit) {
    const bool bit = t.bit == 'M'   ? after.m
                     : t.bit == 'A' ? after.a
                     : t.bit == 'C' ? after.c
                                    : after.q;
    as = bit == on;
  } else if (after.analog) {
    as = std::bit_cast<std::uint32_t>(after.value) == std::bit_cast<std::uint32_t>(step.value);
  } else {
    as = after.on() == on;
  }
  // A value mismatch is reported without evidence.
  if (!as) {
    fail("write-taken", what + ", but " + signalText(*own) + " took another value");
  }
}

}  // namespace dedado::simulation
