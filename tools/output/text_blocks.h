#pragma once
// The blocks of text the text outputs share (the lines, the live view, the verdict beside CSV, the
// full log): the heading, the gates as the host last read them, the summary and the verdict.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "story/run_facts.h"
#include "story/run_output.h"
#include "story/verdict.h"

namespace dedado::tools {

// The heading's lines: the driver's banner, the plant, the clock and run length, the working
// directory, and what the driver is given there.
std::vector<std::string> headingLines(const RunHeading& heading);
// "dedADO.int written, 2 lines" (what the driver is given, for one line of a list), or that it is
// empty.
std::string configWritten(const std::vector<std::string>& configLines);

// The gates as the host last read them, at most `rows` of them.
void printGates(std::ostream& out, const RunFacts& facts, std::size_t rows);
void printSummary(std::ostream& out, const RunFacts& facts);
// Prints the verdict; true when every expectation holds.
bool printVerdict(std::ostream& out, const std::vector<Judgement>& judgements);

}  // namespace dedado::tools
