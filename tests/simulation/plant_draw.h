#pragma once
// Draws a whole seeded case from one 64-bit seed: a plant of 1 to 16 RTUs (names of 1 to 4
// characters, network addresses up to the edges the driver refuses), 5 to 300 gates of every
// address form, analog and logical signals, the driver's configuration file (its traps among it),
// and a timed scenario of host writes and plant faults. A quarter of the cases run two different
// plants one after the other in one directory, so that the second finds the MSD database file the
// first left.

#include <cstdint>
#include <vector>

#include "plant/plant.h"

namespace dedado::simulation {

struct SimCase {
  std::uint64_t seed = 0;
  // Run one after the other in one directory: each run finds the "QelMSD.dat" of the one before.
  std::vector<standin::plant::Plant> runs;
};

SimCase drawCase(std::uint64_t seed);

}  // namespace dedado::simulation
