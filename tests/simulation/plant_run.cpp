#include "plant_run.h"

#include <algorithm>
#include <fstream>

#include "host/host_runtime.h"
#include "openbsi/openbsi.h"
#include "platform/test_clock.h"

namespace dedado::simulation {

namespace {

using standin::sim::ScenarioEvent;

// As the dedado command's main job: the longest pause between two looks at the scenario, and the
// scan period.
constexpr std::uint32_t PAUSE_SLICE_MS = 100;
constexpr std::uint64_t SCAN_PERIOD_MS = 1000;
constexpr std::int32_t START_POLL_PERIOD = 100;
constexpr std::uint32_t STOP_LIMIT_MS = 10000;
constexpr std::uint32_t STALL_LIMIT_MS = 30000;

// Only compiled gates that are neither poll nor time-sync gates are read in the scans, although
// compiling covers every gate.
bool scanned(const tools::HostGate& gate) {
  return gate.compiled() && gate.io.kind != KIND_POLL && gate.io.kind != KIND_TIMESYNC;
}

}  // namespace

// Example: a last write at 42000 ms and an expectation due by 45000 ms give 55000. An empty plant
// gives 10000, and an unset `by` or `at` counts as 0.
std::uint64_t defaultRunLength(const standin::plant::Plant& plant) {
  std::uint64_t last = 0;
  for (const auto& event : plant.scenario) last = std::max(last, event.at);
  for (const auto& expect : plant.expectations) {
    last = std::max({last, expect.after, expect.by.value_or(0), expect.at.value_or(0)});
  }
  return last + 10000;
}

PlantRun::PlantRun(const tools::Module& module, const standin::plant::Plant& plant)
    : plant_(plant), host_(tools::HostModel::of(module)) {
  // Keyed by id, so later loops run in id order; a repeated id overwrites the earlier entry's
  // fields.
  for (const auto& definition : plant.gates) {
    tools::HostGate& gate = gates_[definition.id];
    gate.id = definition.id;
    gate.name = definition.name;
    gate.address = definition.address;
    gate.type = definition.type;
  }
  for (const auto& event : plant.scenario) {
    if (event.action == ScenarioEvent::Action::Write) writes_.push_back(event);
  }
  // Stable, so writes due at the same moment keep their scenario order; playDueWrites stops at the
  // first write not yet due.
  std::ranges::stable_sort(writes_, {}, &ScenarioEvent::at);
  end_ = defaultRunLength(plant);
}

bool PlantRun::over() const {
  return standin::clock::now() >= end_;
}

void PlantRun::playDueWrites(StepObserver& observer, std::size_t scan) {
  // The cursor advances even for a skipped write, so a write to an uncompiled gate is dropped for
  // good and yields no step.
  while (nextWrite_ < writes_.size() && writes_[nextWrite_].at <= standin::clock::now()) {
    const ScenarioEvent& event = writes_[nextWrite_++];
    tools::HostGate& gate = gates_.at(event.gate);
    if (!gate.compiled()) continue;  // the dedado command does not play it either
    HostStep wrote;
    wrote.kind = HostStep::Kind::Wrote;
    wrote.gate = gate.id;
    wrote.value = event.value;
    wrote.scheduledAt = event.at;
    wrote.scan = scan;
    wrote.startedAt = standin::clock::now();
    wrote.result = host_.write(gate, static_cast<double>(event.value));
    wrote.cell = gate.cell;
    wrote.endedAt = standin::clock::now();
    step(observer, wrote);
  }
}

void PlantRun::pauseUntil(StepObserver& observer, std::uint64_t until) {
  while (!over()) {
    const std::uint64_t now = standin::clock::now();
    if (now >= until) return;
    // Wakes at the target, the run's end or the next write, whichever is first, with a write
    // already due clamped to now. Example: now 1250, until 2000, next write at 1310 gives a 60 ms
    // slice, after which that write plays.
    std::uint64_t next = std::min(until, end_);
    if (nextWrite_ < writes_.size()) next = std::min(next, std::max(writes_[nextWrite_].at, now));
    const auto slice =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, PAUSE_SLICE_MS));
    // A due write makes the slice 0: no pause is taken, and the write plays at once with scan 0.
    if (slice > 0) {
      HostStep paused;
      paused.kind = HostStep::Kind::Paused;
      paused.startedAt = now;
      standin::clock::pause(slice);
      paused.endedAt = standin::clock::now();
      step(observer, paused);
    }
    playDueWrites(observer, 0);
  }
}

bool PlantRun::play(StepObserver& observer) {
  standin::host::reset();
  standin::bsi::reset();
  standin::clock::reset();
  standin::clock::useTestClock(true);
  // The checks after each step run on the host's thread while it holds the test clock; on a busy
  // machine they may take longer than the clock's default patience with a thread that makes no
  // progress. A driver that really stalls is still reported, later.
  standin::clock::setStallLimit(STALL_LIMIT_MS);
  DriverInfo info{};
  if (!host_.allocate(info)) return false;
  // The driver reads this file from the current directory, so it is written before the start.
  std::ofstream("dedADO.int", std::ios::trunc) << standin::plant::configFileText(plant_);
  network_ = standin::plant::install(plant_);

  // Announces the receive thread the start creates, so the test clock accounts for it.
  standin::clock::expectThreads(1);
  HostStep started;
  started.kind = HostStep::Kind::Started;
  started.result = host_.start(START_POLL_PERIOD);
  if (started.result == VPI_DONE) {
    // The receive thread's first steps, before its first pause, run unseen by the test clock.
    standin::clock::waitFor([] { return standin::clock::expectedThreads() == 0; });
  }
  started.endedAt = standin::clock::now();
  step(observer, started);
  if (started.result != VPI_DONE) {
    standin::bsi::setBackend(nullptr);
    return false;
  }

  for (auto& [id, gate] : gates_) {
    HostStep compiled;
    compiled.kind = HostStep::Kind::Compiled;
    compiled.gate = id;
    compiled.startedAt = standin::clock::now();
    compiled.result = host_.compile(gate);
    compiled.endedAt = standin::clock::now();
    step(observer, compiled);
  }

  std::vector<tools::HostGate*> scan;
  for (auto& [id, gate] : gates_) {
    if (scanned(gate)) scan.push_back(&gate);
  }
  std::size_t scanNumber = 0;
  while (!over()) {
    ++scanNumber;
    const std::uint64_t scanStart = standin::clock::now();
    std::size_t read = 0;
    for (tools::HostGate* gate : scan) {
      playDueWrites(observer, scanNumber);
      if (over()) break;
      HostStep reading;
      reading.kind = HostStep::Kind::Read;
      reading.gate = gate->id;
      reading.scan = scanNumber;
      reading.startedAt = standin::clock::now();
      reading.result = host_.read(*gate);
      reading.cell = gate->cell;
      reading.endedAt = standin::clock::now();
      step(observer, reading);
      ++read;
    }
    if (read < scan.size()) break;
    // Scans are spaced from each scan's start; reads that overran the period make pauseUntil
    // return at once.
    pauseUntil(observer, scanStart + SCAN_PERIOD_MS);
  }

  HostStep stopped;
  stopped.kind = HostStep::Kind::Stopped;
  stopped.startedAt = standin::clock::now();
  standin::host::requestStop();
  // Result 1 when waitForClientsRemoved succeeds within 10 s, else 0; the driver is stopped either
  // way.
  stopped.result = standin::host::waitForClientsRemoved(1, STOP_LIMIT_MS) ? 1 : 0;
  host_.stop();
  stopped.endedAt = standin::clock::now();
  step(observer, stopped);
  standin::bsi::setBackend(nullptr);
  return true;
}

}  // namespace dedado::simulation
