/*
 * Turns the journal of a run into the story. tell releases journal entries up to a time, and take
 * routes each by kind to a handler that updates RunFacts, the verdict and a per-thread context.
 * The context links a message or host step to the log lines and values that follow on the same
 * thread: the RTU in question, refusals awaiting their notice lines, and what a single read asked
 * by. The narrator's events are queued by time and sequence and handed to the output, held back
 * while a group of reads is open. finish or notStarted ends the run with one end call.
 */
#include "story/story.h"

#include <algorithm>
#include <array>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"
#include "receive/alarm_message.h"
#include "receive/rbe_message.h"
#include "receive/rtu_answers.h"
#include "state/message_ids.h"
#include "state/vpi_state.h"
#include "story/reply_facts.h"
#include "text/exit_codes.h"
#include "text/run_text.h"
#include "wire/bsi_header.h"

namespace dedado::tools {

namespace {

// In real time, records of the last moment may still be on their way from another thread: the
// story waits this long before it takes a moment, so that it tells them in order.
constexpr std::uint64_t REAL_TIME_HOLD_MS = 100;
// Plants of more gates show only the changes of values, not every gate's first value.
constexpr std::size_t FIRST_VALUES_SHOWN_UP_TO = 256;

// A received message's body as the driver's receive buffer holds it: the message, then the fill
// the driver puts there before each receive.
std::array<std::uint8_t, RX_DATA_SIZE> asReceived(const std::vector<std::uint8_t>& data) {
  // Longer data is cut at RX_DATA_SIZE; shorter data is padded with 0xFF up to it.
  std::array<std::uint8_t, RX_DATA_SIZE> body{};
  body.fill(0xFF);
  std::copy_n(data.begin(), std::min(data.size(), body.size()), body.begin());
  return body;
}

}  // namespace

// Showing every gate's first value depends only on plant size: 256 gates shows them, 257 does not.
Story::Story(const standin::plant::Plant& plant, const StorySettings& settings, RunOutput& output,
             std::shared_ptr<standin::sim::Network> network)
    : settings_(settings),
      output_(output),
      journal_(std::move(network)),
      facts_(plant, settings.scanMilliseconds),
      verdict_(plant),
      narrator_(facts_, settings.trace, plant.gates.size() <= FIRST_VALUES_SHOWN_UP_TO) {}

// Host facts enter the same journal as the driver's records, stamped now, so take meets them in
// order with the rest.
void Story::record(HostFact fact) {
  journal_.record(standin::clock::stamp(), std::move(fact));
}

void Story::advance() {
  tell(false);
}

// Keeps queued_ sorted by time, then sequence. The usual case appends; an event that sorts
// earlier, such as a read group stamped at its first change, goes before the first queued event
// that sorts after it.
void Story::queue(StoryEvent event, std::uint64_t sequence) {
  // Moments come in order, but for a group of reads, told once it closes at its first change.
  const auto later = [&](const Queued& q) {
    return q.event.at != event.at ? q.event.at > event.at : q.sequence > sequence;
  };
  if (queued_.empty() || !later(queued_.back())) {
    queued_.push_back({sequence, std::move(event)});
    return;
  }
  queued_.insert(std::ranges::find_if(queued_, later), {sequence, std::move(event)});
}

void Story::closeGroups(std::uint64_t now, bool all) {
  for (const auto& group : groups_.close(now, all)) {
    queue(narrator_.readsChanged(group.first.at, group.gates, group.before, group.after),
          group.first.sequence);
  }
}

void Story::tell(bool everything) {
  journal_.collect();
  const std::uint64_t now = standin::clock::now();
  std::uint64_t upTo = UINT64_MAX;
  // With the test clock everything up to now is released. In real time only records older than 100
  // ms are released: at now 5000 that is up to 4900, and before 100 ms only those at 0.
  if (!everything) {
    upTo = settings_.testClock ? now : (now > REAL_TIME_HOLD_MS ? now - REAL_TIME_HOLD_MS : 0);
  }
  for (const auto& entry : journal_.release(upTo)) take(entry);
  closeGroups(now, everything);

  // A group of reads is told at its first change: nothing after that goes out before it.
  std::uint64_t horizon = upTo;
  // A group open since 3000 limits the horizon to 2999, so events at 3000 or later wait until the
  // group itself is queued.
  if (const auto open = groups_.earliestOpen())
    horizon = std::min(horizon, *open > 0 ? *open - 1 : 0);
  const auto split =
      std::ranges::find_if(queued_, [horizon](const Queued& q) { return q.event.at > horizon; });
  std::uint64_t last = toldUpTo_;
  for (auto it = queued_.begin(); it != split; ++it) {
    output_.event(it->event);
    last = std::max(last, it->event.at);
  }
  queued_.erase(queued_.begin(), split);
  // toldUpTo_ never goes back and reaches the horizon even when nothing was told; at the end it
  // reaches now.
  toldUpTo_ = std::max(last, everything ? now : horizon);
  output_.tick({now, toldUpTo_, settings_.runLength, facts_});
}

void Story::take(const Entry& entry) {
  if (const auto* line = std::get_if<standin::host::LogLine>(&entry.what)) {
    takeLog(entry, *line);
  } else if (const auto* put = std::get_if<standin::host::PutValue>(&entry.what)) {
    takeValue(entry, *put);
  } else if (const auto* status = std::get_if<standin::host::CommStatus>(&entry.what)) {
    // A communication status is queued only when every moment is asked for; an entry of any kind
    // not listed here is dropped.
    if (settings_.everyMoment) queue(narrator_.commStatus(entry.at, *status), entry.sequence);
  } else if (const auto* sent = std::get_if<standin::bsi::SentMessage>(&entry.what)) {
    takeSent(entry, *sent);
  } else if (const auto* received = std::get_if<standin::bsi::ReceivedMessage>(&entry.what)) {
    takeReceived(entry, *received);
  } else if (const auto* happening = std::get_if<standin::sim::Happening>(&entry.what)) {
    queue(narrator_.happening(entry.at, *happening), entry.sequence);
  } else if (const auto* fact = std::get_if<HostFact>(&entry.what)) {
    takeHost(entry, *fact);
  }
}

void Story::takeLog(const Entry& entry, const standin::host::LogLine& line) {
  ThreadContext& context = threads_[entry.thread];
  // While the driver compiles, each of its lines is kept as a possible reason for a refused
  // address.
  if (context.compiling) context.compileLines.push_back(line.text);
  // The driver logs each element of a reply it finds refused, in order, as it meets them.
  std::optional<RefusedElement> refused;
  // Each notice line takes the next refused element of this thread's last reply; notices beyond
  // the refusals take none.
  if (line.level == dedado::host::LOG_NOTICE && !context.refusals.empty()) {
    refused = context.refusals.front();
    context.refusals.pop_front();
  }
  if (settings_.everyMoment || narrator_.shows(line)) {
    queue(narrator_.logLine(entry.at, line, context.rtu, refused), entry.sequence);
  }
}

void Story::takeValue(const Entry& entry, const standin::host::PutValue& put) {
  const ThreadContext& context = threads_[entry.thread];
  HandedValue value{entry.at,  put.gateId, context.lastMessage, std::nullopt,
                    put.value, put.time,   put.milliseconds};
  // A time stamp makes an alarm, whatever message brought it.
  if (put.time != 0) value.source = ValueSource::Alarm;
  if (put.raw) value.raw = facts_.rawValue(put.gateId, *put.raw);
  const RunFacts::Handed handed = facts_.handed(value);
  const GateFacts* gate = facts_.gate(put.gateId);
  // RTU 0 stands for a gate that is unknown or not compiled.
  const std::uint16_t rtu = gate != nullptr && gate->compiled() ? gate->rtuAddress : 0;
  if (handed.outageEnded) verdict_.outageEnded(rtu, *handed.outageEnded);
  if (value.source == ValueSource::Alarm || value.source == ValueSource::Rbe) {
    verdict_.reported(value, rtu);
  }
  // With everyChange, RBE values are told even when unchanged, along with every changed value.
  const bool trended =
      settings_.everyChange && (handed.changed || value.source == ValueSource::Rbe);
  if (settings_.everyMoment || trended || narrator_.shows(value, handed)) {
    queue(narrator_.value(entry.at, put, value, handed), entry.sequence);
  }
}

void Story::takeSent(const Entry& entry, const standin::bsi::SentMessage& message) {
  ThreadContext& context = threads_[entry.thread];
  // A new message on the thread sets its RTU and drops the refusals still waiting, so later
  // notices do not match an older reply.
  const std::uint16_t rtu = message.rtuAddress();
  context.rtu = rtu;
  context.refusals.clear();
  if (message.function() == FN_RDB) {
    if (const auto read = readReadRequest(message.data)) {
      // Kept by message id, so the reply with the same id is parsed knowing whether its elements
      // carry the MSD.
      repliesCarryMsd_[message.msgId()] = read->byName;
      // A single read says what it asked by; a block read names several gates.
      if (read->byName) {
        // By name records an empty MSD, and a single read records its MSD; a block read of several
        // gates leaves readAskedBy as it was.
        context.readAskedBy = std::optional<std::uint16_t>{};
      } else if (read->count == 1) {
        context.readAskedBy = read->firstMsd;
      }
    }
  } else if (message.function() == FN_RBE) {
    if (isRbeAck(message.data)) facts_.rbeAck(rtu);
    if (const auto init = readRbeInit(message.data)) {
      facts_.rbeInit(rtu, init->rate, init->mode == RBE_MODE_FULL);
    }
  }
  if (settings_.everyMoment) queue(narrator_.sent(entry.at, message), entry.sequence);
}

void Story::takeReceived(const Entry& entry, const standin::bsi::ReceivedMessage& message) {
  ThreadContext& context = threads_[entry.thread];
  const ReceivedHeader header = decodeBsiHeader(message.message.header);
  const std::uint16_t rtu = header.rtuAddress;
  context.rtu = rtu;
  context.refusals.clear();
  std::optional<std::uint8_t> rbeValues;
  const std::int32_t result = message.message.result;
  // A communication error opens or extends an outage, and a timeout is only counted; only a
  // message is parsed.
  if (result == bsi::RX_COMM_ERROR) {
    facts_.commError(rtu, entry.at);
  } else if (result == bsi::RX_TIMEOUT) {
    facts_.timeout(rtu);
  } else if (result == bsi::RX_MESSAGE) {
    const auto body = asReceived(message.message.data);
    ValueSource source = ValueSource::Other;
    switch (header.msgType) {
      case MSG_RDB_REPLY: {
        source = ValueSource::Reply;
        if (header.msgId == MSG_ID_RBE) break;  // no gate's: the driver reads no element
        const auto carries = repliesCarryMsd_.find(header.msgId);
        // With no request remembered for this id, the elements are taken as carrying no MSD.
        const ReplyQuestions ask{carries != repliesCarryMsd_.end() && carries->second,
                                 [this](std::uint16_t gate) { return nextGateOfRtu(gate); }};
        // Each refused element counts against the RTU and the verdict, then waits in the thread's
        // queue for the notice line that reports it.
        for (const auto& refused : refusalsInReply(body, gateOfMsgId(header.msgId), ask)) {
          facts_.elementRefused(rtu, refused.code);
          verdict_.refused(rtu, entry.at);
          context.refusals.push_back(refused);
        }
        break;
      }
      case MSG_ALARM: {
        source = ValueSource::Alarm;
        const auto head = readAlarmHead(body);
        facts_.alarmMessage(rtu, head && head->rerFlag != 0);
        break;
      }
      case MSG_RBE:
        // The first body byte is the RBE function code: a report is counted and gives its element
        // count to the narrator, while a reinit request is only counted.
        if (body[0] == RBE_FC_REPORT) {
          source = ValueSource::Rbe;
          facts_.rbeReport(rtu, entry.at);
          if (const auto head = readRbeReportHead(body)) rbeValues = head->count;
        } else if (body[0] == RBE_FC_REINIT) {
          facts_.reinitRequest(rtu);
        }
        break;
      default:
        break;
    }
    // Every message received sets the source of the values that follow on this thread, Other for
    // unlisted types.
    context.lastMessage = source;
  }
  // Outside everyMoment, only RBE reports whose head could be read are told.
  if (settings_.everyMoment || rbeValues) {
    queue(narrator_.received(entry.at, message, rbeValues), entry.sequence);
  }
}

void Story::takeHost(const Entry& entry, const HostFact& fact) {
  ThreadContext& context = threads_[entry.thread];
  const auto gateRtu = [this](std::int32_t id) -> std::optional<std::uint16_t> {
    const GateFacts* gate = facts_.gate(id);
    if (gate == nullptr || !gate->compiled() || gate->rtuAddress == 0) return std::nullopt;
    return gate->rtuAddress;
  };
  std::size_t refusalReasons = 0;
  if (const auto* started = std::get_if<DriverStarted>(&fact)) {
    // Compile lines are gathered only when the driver started with VPI_DONE.
    context.compiling = started->result == VPI_DONE;
    context.compileLines.clear();
    context.rtu.reset();
  } else if (const auto* compiled = std::get_if<GateCompiled>(&fact)) {
    // The lines gathered since the previous gate compiled become this gate's reasons, and their
    // count goes to the narrator.
    refusalReasons = context.compileLines.size();
    facts_.compiled(compiled->gate, compiled->result, compiled->rtuAddress, compiled->kind,
                    std::move(context.compileLines));
    context.compileLines.clear();
  } else if (std::holds_alternative<CompilingDone>(fact)) {
    context.compiling = false;
  } else if (const auto* began = std::get_if<ReadBegan>(&fact)) {
    context.readAskedBy.reset();
    context.refusals.clear();
    context.rtu = gateRtu(began->gate);
    // A read's beginning is never told; it only resets the thread's context.
    return;
  } else if (const auto* read = std::get_if<ReadAnswered>(&fact)) {
    const GateFacts* gate = facts_.gate(read->gate);
    if (gate == nullptr) return;
    // Taken before facts_.read overwrites them, so the change can be measured.
    const std::optional<std::int32_t> before = gate->lastRead;
    const double cellBefore = gate->lastCell;
    facts_.read(read->gate, read->result, read->value, read->flags, context.readAskedBy);
    context.readAskedBy.reset();
    // Only a change of result joins a group; a first read always does, since its before is empty.
    if (before != read->result) {
      groups_.changed({entry.at, entry.sequence}, read->gate, before, read->result);
    }
    // A bit gate's value change is told only between two done reads.
    if (isBitKind(gate->kind) && read->result == VPI_DONE && before == VPI_DONE &&
        read->value != cellBefore) {
      queue(narrator_.bitChanged(entry.at, read->gate, cellBefore, read->value), entry.sequence);
    }
    verdict_.read({read->gate, gate->compiled() ? gate->rtuAddress : std::uint16_t{0}, entry.at,
                   read->result, read->value, read->flags,
                   gate->lastValue ? std::optional(gate->lastValue->cooked) : std::nullopt});
    return;
  } else if (const auto* write = std::get_if<WriteBegan>(&fact)) {
    context.rtu = gateRtu(write->gate);
    context.refusals.clear();
  } else if (const auto* answered = std::get_if<WriteAnswered>(&fact)) {
    facts_.wrote({answered->gate, answered->value, answered->scheduledAt, answered->startedAt,
                  entry.at, answered->result});
  } else if (const auto* unplayed = std::get_if<WriteNotPlayed>(&fact)) {
    const bool refused = unplayed->why == WriteNotPlayed::Why::AddressRefused;
    // A write refused for its address starts now; other unplayed writes keep start 0, and the
    // empty result marks them as never played.
    facts_.wrote({unplayed->gate, unplayed->value, unplayed->scheduledAt,
                  refused ? entry.at : std::uint64_t{0}, 0, std::nullopt});
  } else if (const auto* scan = std::get_if<ScanEnded>(&fact)) {
    facts_.scanned(scan->duration);
  } else if (const auto* cut = std::get_if<ScanCut>(&fact)) {
    facts_.scanCut(cut->read, cut->gates);
  }
  for (auto& event : narrator_.host(entry.at, fact, refusalReasons)) {
    queue(std::move(event), entry.sequence);
  }
  // A scan's end, or the run's, closes every group of reads.
  if (std::holds_alternative<ScanEnded>(fact) || std::holds_alternative<ScanCut>(fact) ||
      std::holds_alternative<HostStops>(fact)) {
    // Closing every group at the entry's time keeps a group from spanning two scans.
    closeGroups(entry.at, true);
  }
}

// Walks the gates in id order after gateId for the first compiled one on the same RTU: with gates
// 3, 5 and 7, where 5 is on another RTU, 3 gives 7.
std::uint16_t Story::nextGateOfRtu(std::uint16_t gateId) const {
  const GateFacts* gate = facts_.gate(gateId);
  if (gate == nullptr || !gate->compiled() || gate->rtuAddress == 0) return NO_GATE;
  const auto& gates = facts_.gates();
  for (auto it = gates.upper_bound(gateId); it != gates.end(); ++it) {
    if (it->second.compiled() && it->second.rtuAddress == gate->rtuAddress) {
      return static_cast<std::uint16_t>(it->first);
    }
  }
  return NO_GATE;
}

int Story::finish(std::uint64_t endedAt, bool receiveThreadEnded,
                  const std::optional<Interrupted>& interrupted) {
  // Releases every record and closes all groups before the facts are judged.
  tell(true);
  facts_.ended(endedAt);
  RunEnd end;
  end.facts = &facts_;
  end.endedAt = endedAt;
  end.judgements = verdict_.judge(facts_);
  const bool failed = std::ranges::any_of(end.judgements, &Judgement::failed);
  const bool undecided = std::ranges::any_of(end.judgements, &Judgement::undecided);
  // A signal decides the code first; then a failed judgement or a receive thread still running
  // fails the run; then any undecided judgement; otherwise it passes.
  end.exitCode = interrupted                     ? exitCodeOfSignal(interrupted->signal)
                 : failed || !receiveThreadEnded ? EXIT_FAILED
                 : undecided                     ? EXIT_UNDECIDED
                                                 : EXIT_PASSED;
  // The word follows the exit code, so a receive thread that did not end reads as failed even when
  // every judgement passed.
  end.verdict = interrupted                      ? "interrupted"
                : end.exitCode == EXIT_PASSED    ? "passed"
                : end.exitCode == EXIT_UNDECIDED ? "undecided"
                                                 : "failed";
  if (!receiveThreadEnded) end.fault = "the driver's receive thread did not end with the host";
  if (interrupted) {
    end.interrupted = "interrupted (" + interrupted->by + "): the verdict covers the run up to " +
                      seconds(endedAt);
  }
  output_.end(end);
  return end.exitCode;
}

bool Story::allDecided() {
  return verdict_.allDecided(facts_, standin::clock::now());
}

int Story::notStarted() {
  // Tells what was recorded, then ends as failed without judging.
  tell(true);
  RunEnd end;
  end.made = RunEnd::Made::NotStarted;
  end.facts = &facts_;
  end.verdict = "failed";
  end.exitCode = EXIT_FAILED;
  end.endedAt = standin::clock::now();
  end.fault = "the driver did not start";
  output_.end(end);
  return end.exitCode;
}

}  // namespace dedado::tools
