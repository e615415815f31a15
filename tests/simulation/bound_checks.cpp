// step-bound, receive-alive, plant-wire.

#include <algorithm>
#include <cctype>

#include "checker.h"
#include "openbsi/openbsi.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"
#include "requests/buffer_wait.h"
#include "requests/envelope.h"
#include "requests/write_paths.h"

namespace dedado::simulation {

namespace {

// What each call of the host may take on the test clock, from the driver's own pauses: a start
// pauses 1 s; a single read may retry a send refused for lack of buffers 30 times, 128 ms apart,
// then settles 8 ms; a write may first wait for the answer its gate's last write still owes, then
// sends once, each wait 5002 pauses of 1 ms at most; a block read and an
// MSD poll may wait 102 s for buffers, and retry 30 times, 1 s apart; a poll does so for each
// packet and waits once more after the last.
constexpr std::uint64_t START_MS = 1000;
constexpr std::uint64_t BUFFER_WAIT_MS = std::uint64_t{BUFFER_WAIT_PAUSES} * BUFFER_WAIT_PAUSE_MS;
constexpr std::uint64_t SINGLE_READ_MS = std::uint64_t{SEND_RETRIES} * 128 + 8;
constexpr std::uint64_t BULK_SEND_MS = std::uint64_t{SEND_RETRIES} * 1000 + 256;
constexpr std::uint64_t WRITE_MS = 2 * (WRITE_WAIT_LIMIT + 2);
constexpr std::uint64_t PAUSE_SLICE_MS = 100;
// The receive thread sees the host's stop at its next look, within its idle pause of 8 ms; one
// message in hand may delay it, never by a pause.
constexpr std::uint64_t STOP_MS = 100;
// The receive thread calls for a message at least every 8 ms while idle; after its start it
// pauses 1 s first.
constexpr std::uint64_t RECEIVE_SILENCE_MS = 2500;

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

void Checker::checkBound(const HostStep& step) {
  counted("step-bound");
  const std::uint64_t took = step.endedAt - step.startedAt;
  const auto target = targets_.find(step.gate);
  const auto form = target == targets_.end() ? GateTarget::Form::Other : target->second.form;
  std::uint64_t bound = 0;
  switch (step.kind) {
    case HostStep::Kind::Started:
      bound = START_MS;
      break;
    case HostStep::Kind::Compiled:
      bound = 0;
      break;
    case HostStep::Kind::Read:
    case HostStep::Kind::Wrote:
      switch (form) {
        case GateTarget::Form::Plain:
          bound = step.kind == HostStep::Kind::Read ? SINGLE_READ_MS : WRITE_MS;
          break;
        case GateTarget::Form::Bit:
          bound = step.kind == HostStep::Kind::Read ? 0 : WRITE_MS;
          break;
        case GateTarget::Form::Block:
          bound = BUFFER_WAIT_MS + BULK_SEND_MS;
          break;
        case GateTarget::Form::Poll:
          // At most one packet a gate of the plant.
          bound = 2 * BUFFER_WAIT_MS + BULK_SEND_MS * (plant_.gates.size() + 1);
          break;
        default:
          bound = 0;
      }
      break;
    case HostStep::Kind::Paused:
      bound = PAUSE_SLICE_MS;
      break;
    case HostStep::Kind::Stopped:
      bound = STOP_MS;
      break;
  }
  if (took > bound) {
    fail("step-bound",
         "a step of the host (" + std::string(step.gate >= 0 ? gateText(step.gate) : "no gate") +
             ") took " + std::to_string(took) + " ms from " + std::to_string(step.startedAt) +
             " ms, more than its bound of " + std::to_string(bound) + " ms");
  }
}

void Checker::checkReceiving(const HostStep& step) {
  if (step.kind == HostStep::Kind::Started) {
    receivesAt_ = step.endedAt;
    return;
  }
  counted("receive-alive");
  if (step.kind == HostStep::Kind::Stopped) {
    if (step.result != 1) fail("receive-alive", "the receive thread did not end with the host");
    return;
  }
  const std::uint64_t receives = standin::bsi::counts().receive;
  if (receives != receivesBefore_) {
    receivesBefore_ = receives;
    receivesAt_ = step.endedAt;
  } else if (step.endedAt > receivesAt_ + RECEIVE_SILENCE_MS) {
    fail("receive-alive", "the receive thread has not called for a message since " +
                              std::to_string(receivesAt_) + " ms");
  }
}

void Checker::checkPlantWire() {
  const auto& deliveries = truth_.deliveries();
  for (; deliveriesWired_ < deliveries.size(); ++deliveriesWired_) {
    const auto& d = deliveries[deliveriesWired_];
    const auto type = static_cast<std::uint16_t>(d.message.header[8] | d.message.header[9] << 8);
    const auto& body = d.message.data;
    if (type != MSG_ALARM || body.size() < 2 || body[0] != 0x01 || d.origin.injected) continue;
    counted("plant-wire");
    bool said = false;
    std::uint32_t asked = 0;
    for (const auto& rtu : plant_.rtus) {
      if (rtu.address != d.origin.rtuAddress) continue;
      for (const auto& event : plant_.scenario) {
        if (event.action != standin::sim::ScenarioEvent::Action::Rer ||
            event.at != d.origin.builtAt || !sameName(event.rtu, rtu.name)) {
          continue;
        }
        asked = event.count;
        if (event.count == body[1]) said = true;
      }
    }
    if (!said) {
      fail("plant-wire", "RTU " + std::to_string(d.origin.rtuAddress) + " sent RER code " +
                             std::to_string(body[1]) + " where the plant says " +
                             std::to_string(asked));
    }
  }
}

}  // namespace dedado::simulation
