#pragma once
// The end of a run in numbers: reads by result, writes by outcome, values handed over by where
// they came from, alarms and RBE traffic, element errors, communication errors and outages per
// RTU, gates that never got a value and addresses the driver refused; then the verdict on the
// plant's expectations.

#include <ostream>
#include <vector>

#include "story/run_facts.h"
#include "story/verdict.h"

namespace dedado::tools {

void printSummary(std::ostream& out, const RunFacts& facts, std::uint32_t scanMilliseconds);

// Prints the verdict; true when every expectation holds.
bool printVerdict(std::ostream& out, const std::vector<Judgement>& judgements);

}  // namespace dedado::tools
