#pragma once
// Expectations that make `dedado run --virtual` fail as a shrunk case broke its invariant: what
// the sound driver achieves there, stated in the plant file's own terms. Where the invariant
// leaves no trace a verdict can see (the MSD file, a bound on the test clock), none is written:
// the plant replays with `dedado_simulate --plant FILE`.

#include <string>
#include <vector>

#include "case_run.h"
#include "plant/plant.h"

namespace dedado::simulation {

// Adds to the failing run's plant an expectation that states the first violation of `invariant`;
// false when none can.
bool addExpectations(std::vector<standin::plant::Plant>& plants, const CaseReport& report,
                     const std::string& invariant);

}  // namespace dedado::simulation
