#pragma once
// Shrinking a failing seed: the case's plants are cut down (a run, RTUs, signals, gates, scenario
// events, network and driver settings) for as long as a run of what is left still breaks the same
// invariant; the smallest is written as plant files that `dedado run --virtual --plant FILE`
// plays, with expectations that fail as the invariant did.

#include <cstdint>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "plant/plant.h"

namespace dedado::simulation {

struct Shrunk {
  std::vector<standin::plant::Plant> plants;
  std::string detail;           // the violation the smallest case still shows
  std::size_t evaluations = 0;  // runs tried
};

// Cuts `plants` down while a run of them still breaks `invariant`; at most `budget` runs.
Shrunk shrinkPlants(const tools::Module& module, std::vector<standin::plant::Plant> plants,
                    std::uint64_t seed, const std::string& invariant, std::size_t budget = 2000);

// Draws the seed's case, shrinks it, and writes the smallest as plant files to `directory`, with
// a heading that says the seed, the invariant and how to replay it, and an expectation that
// states the failure where one can; then plays them with the dedado command's main job (the
// module at `modulePath`), whose verdict must fail. False when the seed does not break the
// invariant, or the written files do not fail as they should.
bool shrinkAndWrite(const tools::Module& module, const std::string& modulePath, std::uint64_t seed,
                    const std::string& invariant, const std::string& directory,
                    const std::string& self);

}  // namespace dedado::simulation
