#pragma once
// Expectations that make `dedado run --virtual` fail as a shrunk case broke its invariant: what
// the sound driver achieves there, stated in the plant file's own terms.

#include <string>
#include <vector>

#include "case_run.h"
#include "plant/plant.h"

namespace dedado::simulation {

void addExpectations(std::vector<standin::plant::Plant>& plants, const CaseReport& report,
                     const std::string& invariant);

}  // namespace dedado::simulation
