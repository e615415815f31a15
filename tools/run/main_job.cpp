#include "run/main_job.h"

#include <algorithm>

#include "host/host_runtime.h"
#include "output/interrupt.h"
#include "platform/test_clock.h"
#include "state/vpi_state.h"

namespace dedado::tools {

namespace {

using standin::sim::ScenarioEvent;

// The longest pause between two looks at the clock, the scenario and Ctrl-C.
constexpr std::uint32_t PAUSE_SLICE_MS = 100;
// Large plants report progress every so many gates compiled or read in the first scan.
constexpr std::size_t PROGRESS_STEP = 4096;

bool scanned(const HostGate& gate) {
  return gate.compiled() && gate.io.kind != KIND_POLL && gate.io.kind != KIND_TIMESYNC;
}

}  // namespace

MainJob::MainJob(const standin::plant::Plant& plant, const JobSettings& settings, Story& story)
    : settings_(settings), story_(story) {
  for (const auto& definition : plant.gates) {
    HostGate& gate = gates_[definition.id];
    gate.id = definition.id;
    gate.name = definition.name;
    gate.address = definition.address;
    gate.type = definition.type;
  }
  for (const auto& event : plant.scenario) {
    if (event.action == ScenarioEvent::Action::Write) writes_.push_back(event);
  }
  std::ranges::stable_sort(writes_, {}, &ScenarioEvent::at);
}

int MainJob::run(HostModel& host) {
  host_ = &host;
  if (settings_.testClock) standin::clock::expectThreads(1);
  const std::int32_t started = host.start(100);
  if (settings_.testClock && started == VPI_DONE) {
    // The receive thread's first steps, before its first pause, run unseen by the test clock:
    // wait for them, so that the story is the same on every run.
    standin::clock::waitFor([] { return standin::clock::expectedThreads() == 0; });
  }
  story_.record(DriverStarted{started});
  story_.advance();
  if (started != VPI_DONE) return story_.notStarted();
  compileAll();
  scanUntilTheEnd();
  return finish();
}

void MainJob::compileAll() {
  std::size_t done = 0;
  std::size_t accepted = 0;
  const bool large = gates_.size() >= PROGRESS_STEP * 2;
  for (auto& [id, gate] : gates_) {
    if (host_->compile(gate) == VPI_DONE) ++accepted;
    story_.record(GateCompiled{id, *gate.compileResult,
                               static_cast<std::uint16_t>(gate.io.rtuAddress), gate.io.kind});
    ++done;
    if (large && done % PROGRESS_STEP == 0 && done < gates_.size()) {
      story_.record(Progress{Progress::Of::Compiling, done, gates_.size()});
      story_.advance();
    }
  }
  story_.record(CompilingDone{accepted, gates_.size()});
  story_.advance();
}

// The M, A, C and Q bits the driver answers for a plain gate, as its bit gates read them.
std::string MainJob::flagsOf(const HostGate& gate) {
  std::string letters;
  const std::pair<std::int32_t, char> bits[] = {
      {KIND_BIT_M, 'M'}, {KIND_BIT_A, 'A'}, {KIND_BIT_C, 'C'}, {KIND_BIT_Q, 'Q'}};
  for (const auto& [kind, letter] : bits) {
    ValueCell cell{};
    if (host_->readBit(gate, kind, cell) == VPI_DONE && cellState(cell) != 0) letters += letter;
  }
  return letters;
}

void MainJob::readOne(HostGate& gate) {
  story_.record(ReadBegan{gate.id});
  const std::int32_t result = host_->read(gate);
  ReadAnswered answered{gate.id, result, gate.cellValue(), std::nullopt};
  // The status bits are the driver's answer from its gate table: nothing goes to the RTU for them.
  if (result == VPI_DONE && gate.io.kind == KIND_SIGNAL) answered.flags = flagsOf(gate);
  story_.record(std::move(answered));
}

void MainJob::playDueWrites() {
  while (nextWrite_ < writes_.size() && writes_[nextWrite_].at <= standin::clock::now()) {
    const ScenarioEvent& event = writes_[nextWrite_++];
    HostGate& gate = gates_.at(event.gate);
    const double value = event.value;
    if (!gate.compiled()) {
      story_.record(
          WriteNotPlayed{event.gate, value, event.at, WriteNotPlayed::Why::AddressRefused});
      continue;
    }
    const std::uint64_t startedAt = standin::clock::now();
    story_.record(WriteBegan{event.gate, value, event.at});
    const std::int32_t result = host_->write(gate, value);
    story_.record(WriteAnswered{event.gate, value, event.at, startedAt, result});
    story_.advance();
  }
}

bool MainJob::over() {
  if (interrupted() && !interruption_) {
    interruption_ = Interrupted{interruptSignal(), interruptName()};
    story_.record(*interruption_);
  }
  return interruption_.has_value() || decided_ || standin::clock::now() >= settings_.end;
}

void MainJob::pauseUntil(std::uint64_t until) {
  while (!over()) {
    const std::uint64_t now = standin::clock::now();
    if (now >= until) return;
    std::uint64_t next = std::min(until, settings_.end);
    if (nextWrite_ < writes_.size()) next = std::min(next, std::max(writes_[nextWrite_].at, now));
    const auto slice =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, PAUSE_SLICE_MS));
    if (slice > 0) standin::clock::pause(slice);
    playDueWrites();
    story_.advance();
  }
}

void MainJob::scanUntilTheEnd() {
  std::vector<HostGate*> scan;
  for (auto& [id, gate] : gates_) {
    if (scanned(gate)) scan.push_back(&gate);
  }
  const std::uint32_t period = settings_.scanMilliseconds;
  std::size_t scanNumber = 0;
  bool warned = false;
  while (!over()) {
    ++scanNumber;
    const std::uint64_t scanStart = standin::clock::now();
    std::size_t read = 0;
    std::uint64_t lastLook = scanStart;
    for (HostGate* gate : scan) {
      playDueWrites();
      if (over()) break;
      readOne(*gate);
      ++read;
      const std::uint64_t now = standin::clock::now();
      if (!warned && now - scanStart > period && read < scan.size()) {
        warned = true;
        story_.record(ScanRunsLong{scanNumber, read, scan.size(), now - scanStart, period});
      }
      if (scanNumber == 1 && scan.size() >= PROGRESS_STEP * 2 && read % PROGRESS_STEP == 0 &&
          read < scan.size()) {
        story_.record(Progress{Progress::Of::FirstScan, read, scan.size()});
      }
      if (now - lastLook >= PAUSE_SLICE_MS) {
        lastLook = now;
        story_.advance();
      }
    }
    if (read < scan.size()) {
      story_.record(ScanCut{scanNumber, read, scan.size()});
      break;
    }
    story_.record(ScanEnded{scanNumber, standin::clock::now() - scanStart, period});
    story_.advance();
    if (settings_.untilDecided && story_.allDecided()) {
      decided_ = true;
      story_.record(AllDecided{});
      break;
    }
    pauseUntil(scanStart + period);
  }
  // Writes the run never reached are said, never dropped silently.
  for (; nextWrite_ < writes_.size(); ++nextWrite_) {
    const auto& event = writes_[nextWrite_];
    story_.record(WriteNotPlayed{event.gate, event.value, event.at, WriteNotPlayed::Why::RunEnded});
  }
}

int MainJob::finish() {
  const std::uint64_t endedAt = standin::clock::now();
  story_.record(HostStops{});
  story_.advance();
  standin::host::requestStop();
  // The receive thread removes its client, then gives back the instance's running mark: its last
  // store into the block. The block is freed with the host model, so the job waits for the mark.
  const VpiState& state = *static_cast<const VpiState*>(host_->block());
  const bool ended = standin::host::waitForClientsRemoved(1) && standin::clock::waitFor([&state] {
                       return state.receiveRunning.load(std::memory_order_acquire) == 0;
                     });
  host_->stop();
  return story_.finish(endedAt, ended, interruption_);
}

}  // namespace dedado::tools
