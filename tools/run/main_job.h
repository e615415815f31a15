#pragma once
// The job that drives the host: it starts the driver, compiles every gate, reads the gates at the
// scan rate, plays the scenario's writes when they fall due, and stops the driver at the run's end
// or at Ctrl-C. It records each step and each answer in the story, and lets the story catch up
// with the clock as it goes; how any of it is shown is none of its business.

#include <cstdint>
#include <map>
#include <vector>

#include "host/host_model.h"
#include "plant/plant.h"
#include "story/story.h"

namespace dedado::tools {

struct JobSettings {
  bool testClock = false;
  std::uint32_t scanMilliseconds = 1000;
  std::uint64_t end = 0;      // the run length, clock milliseconds
  bool untilDecided = false;  // end after the scan at which every expectation is decided
};

class MainJob {
 public:
  MainJob(const standin::plant::Plant& plant, const JobSettings& settings, Story& story);

  // Drives `host` through the run; returns the exit code.
  int run(HostModel& host);

 private:
  void compileAll();
  void readOne(HostGate& gate);
  std::string flagsOf(const HostGate& gate);
  void playDueWrites();
  bool over();
  void pauseUntil(std::uint64_t until);
  void scanUntilTheEnd();
  int finish();

  JobSettings settings_;
  Story& story_;
  HostModel* host_ = nullptr;
  std::map<std::int32_t, HostGate> gates_;
  std::vector<standin::sim::ScenarioEvent> writes_;
  std::size_t nextWrite_ = 0;
  std::optional<Interrupted> interruption_;
  bool decided_ = false;
};

}  // namespace dedado::tools
