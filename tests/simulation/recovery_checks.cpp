// recovery: after an RTU comes back, each of its gates that read good before reads good again
// within 3 scans, counted once a reply can have come back.
//
// When it can be asked: the RTU's replies take the network's latency L, so communication errors
// of requests sent just before the return still arrive until L after it. The first read of a gate
// at or after (return + L) sends a request whose reply comes L later; from then on the gate must
// read done within 3 of its reads (one a scan). Asked only of gates that read done before the
// outage (a value from a reply), whose RTU's database did not change since that reply's request
// was sent (a stale MSD is refused until the gate learns
// again, which no driver can hurry), and not while another fault touches the RTU or the network:
// lost replies, a database change, a malformed message, another outage, failing receives or
// sends, a send refused for want of buffers. Each of those delays a good read soundly.

#include <algorithm>

#include "checker.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"

namespace dedado::simulation {

namespace {

using Action = standin::sim::ScenarioEvent::Action;

constexpr std::size_t READS_ALLOWED = 3;

struct OutageSpan {
  std::size_t rtu = 0;
  std::uint64_t off = 0;
  std::uint64_t on = 0;
};

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::vector<OutageSpan> outagesOf(const standin::plant::Plant& plant) {
  std::vector<OutageSpan> spans;
  for (std::size_t r = 0; r < plant.rtus.size(); ++r) {
    // A plain flag and time: GCC's optimiser takes an optional's value here for uninitialised.
    bool offline = false;
    std::uint64_t offAt = 0;
    for (const auto& event : plant.scenario) {
      if (!sameName(event.rtu, plant.rtus[r].name)) continue;
      if (event.action == Action::Offline && !offline) {
        offline = true;
        offAt = event.at;
      }
      if (event.action == Action::Online && offline) {
        spans.push_back({r, offAt, event.at});
        offline = false;
      }
    }
  }
  return spans;
}

}  // namespace

void Checker::noteRead(const HostStep& step) {
  reads_[step.gate].push_back({step.scan, step.endedAt, step.result});
  scanStarts_.try_emplace(step.scan, step.startedAt);
}

void Checker::checkRecovery(const PlantRun& run, std::size_t scan, bool end) {
  if (!end && scan == lastScan_) return;
  lastScan_ = scan;
  const auto spans = outagesOf(plant_);
  const std::uint64_t latency = plant_.timing.replyLatency;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const OutageSpan& span = spans[k];
    const auto& rtu = plant_.rtus[span.rtu];

    // Whether a fault other than the outage itself touched the RTU or the network up to `until`.
    auto disturbed = [&](std::uint64_t until) {
      for (const auto& event : plant_.scenario) {
        if (event.at < span.off || event.at > until) continue;
        const bool network =
            event.action == Action::ReceiveFailures || event.action == Action::SendFailures;
        const bool ours =
            sameName(event.rtu, rtu.name) &&
            (event.action == Action::LoseReplies || event.action == Action::DatabaseChange ||
             event.action == Action::Malformed ||
             (event.action == Action::Offline && event.at != span.off));
        if (network || ours) return true;
      }
      // The requests are in the order they were sent, their times never decreasing.
      const auto& requests = truth_.requests();
      auto it =
          std::lower_bound(requests.begin(), requests.end(), span.off,
                           [](const auto& request, std::uint64_t t) { return request.at < t; });
      for (; it != requests.end() && it->at <= until; ++it) {
        if (it->result != bsi::BSI_SEND_OK) return true;
        // Replies the RTU was told to lose before the outage are lost after it as well: a count
        // the outage's errors did not use up.
        const auto to = static_cast<std::uint16_t>(it->header[3] | it->header[4] << 8);
        if (it->replyLost && to == rtu.address) return true;
      }
      return false;
    };

    for (const auto& gate : plant_.gates) {
      const auto target = targets_.find(gate.id);
      if (recoveriesJudged_.contains({k, gate.id})) continue;
      if (target == targets_.end() || target->second.form != GateTarget::Form::Plain) continue;
      if (!compiled_[gate.id] || target->second.rtu != span.rtu || !target->second.signal) continue;
      if (crossed(gate.id)) continue;
      const auto& reads = reads_[gate.id];
      // The gate's MSD worked before the outage: its last value before it came from a reply to
      // a request; the RTU's database must not have changed since that request was sent.
      std::optional<std::uint64_t> goodBefore;
      for (const auto& [handedAt, requestedAt] : replied_[gate.id]) {
        if (handedAt < span.off) goodBefore = requestedAt;
      }
      if (!goodBefore) continue;
      // The first read once the outage's last errors are in, and the reads that may still fail.
      const auto first = std::find_if(reads.begin(), reads.end(),
                                      [&](const ReadSeen& r) { return r.at >= span.on + latency; });
      if (first == reads.end()) continue;  // not yet, or never in this run
      const auto answered = std::find_if(
          first, reads.end(), [&](const ReadSeen& r) { return r.at >= first->at + latency; });
      if (reads.end() - answered < static_cast<std::ptrdiff_t>(READS_ALLOWED)) continue;
      recoveriesJudged_.insert({k, gate.id});
      const auto last = answered + static_cast<std::ptrdiff_t>(READS_ALLOWED - 1);
      if (disturbed(last->at) || truth_.rebuiltBetween(rtu.address, *goodBefore, last->at)) {
        continue;
      }
      counted("recovery");
      const bool good =
          std::any_of(first, last + 1, [](const ReadSeen& r) { return r.result == VPI_DONE; });
      if (!good) {
        fail("recovery", gateText(gate.id) + " of RTU " + rtu.name + ", back at " +
                             std::to_string(span.on) + " ms after an outage from " +
                             std::to_string(span.off) + " ms, had a reply to its request of " +
                             std::to_string(*goodBefore) +
                             " ms, but did not read done in its reads from " +
                             std::to_string(first->at) + " to " + std::to_string(last->at) + " ms");
      }
    }
  }
  (void)run;
  (void)end;
}

}  // namespace dedado::simulation
