#pragma once
// `dedado run` for scripts. JSON: one object a line, the run first ("type": "run"), then each
// timeline event ("type": "event", never folded), then the summary with the verdict ("type":
// "summary"). CSV: the gate table as the run left it, one header row. The README lists the fields.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/gate_rows.h"
#include "story/run_facts.h"
#include "story/verdict.h"

namespace dedado::tools {

struct RunHeading {
  std::string driver;  // the driver's title and banner
  std::string plant;   // the plant file
  std::size_t rtus = 0;
  std::size_t gates = 0;
  std::size_t scenarioEvents = 0;
  std::size_t expectations = 0;
  bool testClock = false;
  std::uint32_t scanMilliseconds = 0;
  std::uint64_t runLength = 0;  // milliseconds
  std::string directory;
  std::vector<std::string> driverFiles;  // what the driver is given, line by line
};

std::string jsonRunLine(const RunHeading& heading);

// A timeline line as the human view has it ("value   gate 13 ..."): its first word is the
// category, the rest the text.
std::string jsonEventLine(std::uint64_t at, const std::string& line);

struct RunEnd {
  std::string verdict;  // "passed", "failed" or "interrupted"
  int exitCode = 0;
  std::vector<std::string> notes;  // what went wrong with the run itself, in words
};

std::string jsonSummaryLine(const RunFacts& facts, std::uint32_t scanMilliseconds,
                            const std::vector<Judgement>& judgements,
                            const std::vector<GateRow>& gates, const std::vector<RtuRow>& rtus,
                            const RunEnd& end);

std::string csvGateTable(const std::vector<GateRow>& gates);

}  // namespace dedado::tools
