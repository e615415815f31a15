#pragma once
// One plant played through the loaded module as `dedado run --virtual` plays it: the module
// started on the test clock in the current directory, every gate compiled in id order, the
// compiled gates read in id order once a scan (1 s), the scenario's writes played as they fall
// due between reads and during the pauses in slices of at most 100 ms, the driver stopped when
// the run ends (10 s after the last event). So a plant file written from a seed replays the same
// run with the dedado command. An observer sees every step of the host as it ends.

#include <cstdint>
#include <map>

#include "host/host_model.h"
#include "host/module_loader.h"
#include "openbsi/network.h"
#include "plant/plant.h"

namespace dedado::simulation {

struct HostStep {
  enum class Kind {
    Started,   // VPI_START returned (result: its result)
    Compiled,  // VPI_ADDRESS of `gate`
    Read,      // VPI_READ of `gate`, in scan `scan`; `cell` as it answered
    Wrote,     // VPI_WRITE of `gate` with `value`, scheduled at `scheduledAt`
    Paused,    // the host's thread paused between scans
    Stopped,   // the host asked the driver to stop; `result` 1 when its receive thread ended
  };
  Kind kind = Kind::Started;
  std::int32_t gate = -1;
  std::int32_t result = 0;
  tools::ValueCell cell{};
  float value = 0.0f;
  std::uint64_t scheduledAt = 0;
  std::uint64_t startedAt = 0;  // virtual milliseconds
  std::uint64_t endedAt = 0;
  std::size_t scan = 0;  // 1 for the first scan; 0 outside the scans
};

class PlantRun;

class StepObserver {
 public:
  virtual ~StepObserver() = default;
  // The network and the host's gates are the run's own; the observer may look at both.
  virtual void afterStep(const PlantRun& run, const HostStep& step) = 0;
};

class PlantRun {
 public:
  PlantRun(const tools::Module& module, const standin::plant::Plant& plant);

  // Plays the whole run; every step goes to `observer`. False when the module did not start.
  bool play(StepObserver& observer);

  [[nodiscard]] const standin::plant::Plant& plant() const { return plant_; }
  [[nodiscard]] standin::sim::Network& network() const { return *network_; }
  [[nodiscard]] const std::map<std::int32_t, tools::HostGate>& gates() const { return gates_; }
  [[nodiscard]] std::uint64_t end() const { return end_; }

 private:
  void step(StepObserver& observer, const HostStep& step) const { observer.afterStep(*this, step); }
  void playDueWrites(StepObserver& observer, std::size_t scan);
  void pauseUntil(StepObserver& observer, std::uint64_t until);
  bool over() const;

  const standin::plant::Plant& plant_;
  tools::HostModel host_;
  std::shared_ptr<standin::sim::Network> network_;
  std::map<std::int32_t, tools::HostGate> gates_;
  std::vector<standin::sim::ScenarioEvent> writes_;
  std::size_t nextWrite_ = 0;
  std::uint64_t end_ = 0;
};

// The run's length when nothing else is said: 10 s after the last event or expectation, as the
// dedado command has it.
std::uint64_t defaultRunLength(const standin::plant::Plant& plant);

}  // namespace dedado::simulation
