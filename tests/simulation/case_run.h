#pragma once
// One seeded case played through the loaded module, in a fresh directory of its own: each plant
// written as a plant file and read back through the plant loader (so that the run plays what
// `dedado run --virtual --plant FILE` would), then run with the invariants checked after every
// step and the run's journal hashed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "checker.h"
#include "host/module_loader.h"
#include "plant/plant.h"
#include "plant_draw.h"

namespace dedado::simulation {

struct RunReport {
  bool started = false;
  std::vector<Violation> violations;
  std::uint64_t checks = 0;
  std::map<std::string, std::uint64_t> checksByInvariant;
  std::size_t steps = 0;
  std::uint64_t journal = 0;
  std::uint64_t virtualMs = 0;
};

struct CaseReport {
  std::uint64_t seed = 0;
  // The plant loader refused a drawn plant (a value the plant file cannot hold): the case is not
  // run. The refusal names the file's line and column.
  std::string refused;
  std::vector<RunReport> runs;
  std::vector<standin::plant::Plant> plants;  // as read back from their files

  // The first violation of the case, and in which run.
  [[nodiscard]] const Violation* firstViolation(std::size_t* run = nullptr) const;
  [[nodiscard]] std::uint64_t checks() const;
  [[nodiscard]] std::size_t steps() const;
};

// Plays the case. With `twice`, plays it again in another fresh directory and reports a
// "determinism" violation when the journals differ.
CaseReport runCase(const tools::Module& module, const SimCase& drawn, bool twice);

// Plays the given plants in order in one fresh directory, as read back from their files.
CaseReport runPlants(const tools::Module& module, const std::vector<standin::plant::Plant>& plants,
                     std::uint64_t seed);

// The file name of a case's plant: "seed-<seed>.toml", or "seed-<seed>-run<i>.toml" for a case of
// several runs.
std::string plantFileName(std::uint64_t seed, std::size_t run, std::size_t runs);

}  // namespace dedado::simulation
