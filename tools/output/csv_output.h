#pragma once
// The run as CSV for scripts: the gate table as the run left it, one header row; the verdict goes
// where people look while a script reads the table, the error stream.

#include <ostream>
#include <string>
#include <vector>

#include "output/gate_rows.h"
#include "story/run_output.h"

namespace dedado::tools {

class CsvOutput final : public RunOutput {
 public:
  CsvOutput(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

  void heading(const RunHeading& heading) override;
  void event(const StoryEvent& event) override;
  void tick(const StoryTick& tick) override;
  void end(const RunEnd& end) override;

 private:
  std::ostream& out_;
  std::ostream& errors_;
};

std::string csvGateTable(const std::vector<GateRow>& gates);

}  // namespace dedado::tools
