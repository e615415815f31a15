#pragma once
// Whether the run achieved what its plant file says it must: each expectation judged against what
// the run saw.

#include <string>
#include <vector>

#include "plant/plant.h"
#include "story/run_facts.h"

namespace dedado::tools {

struct Judgement {
  bool held = false;
  std::string what;    // the expectation in words, with its line in the plant file
  std::string detail;  // when it was met, or why not
};

std::vector<Judgement> judge(const standin::plant::Plant& plant, const RunFacts& facts);

// The gates whose every read and value the expectations need kept.
std::vector<std::int32_t> gatesToWatch(const standin::plant::Plant& plant, const RunFacts& facts);

}  // namespace dedado::tools
