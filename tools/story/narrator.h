#pragma once
// How each entry of a run's journal reads: a line or two for the human view (or none, for the
// routine traffic the summary counts), and one line for the full log, which keeps every entry:
// the driver's log lines exactly as written, and every message sent and received in hex.

#include <string>
#include <vector>

#include "story/journal.h"
#include "story/run_facts.h"

namespace dedado::tools {

class Narrator {
 public:
  // `firstValues`: the human view shows each gate's first value, not only its changes.
  Narrator(const RunFacts& facts, bool trace, bool firstValues)
      : facts_(facts), trace_(trace), firstValues_(firstValues) {}

  struct Told {
    std::vector<std::string> human;
    std::string log;
  };
  [[nodiscard]] Told tell(const Entry& entry, const Seen& seen) const;

  // What the driver's log line refers to, in words the operator can act on: the RTU a number
  // stands for (named, and said when the driver wrote it in hexadecimal) and the meaning of an
  // element error code. Empty when there is nothing to add.
  [[nodiscard]] std::string annotation(const std::string& text) const;

 private:
  [[nodiscard]] std::string valueText(const standin::host::PutValue& put) const;
  [[nodiscard]] std::string rtu(std::uint16_t address) const;

  const RunFacts& facts_;
  bool trace_;
  bool firstValues_;
};

}  // namespace dedado::tools
