#pragma once
// The one place where a run's output is chosen: from --view, --format and the terminal, with the
// full log beside it when --log asks for one, and the report when --report does.

#include <memory>
#include <ostream>

#include "output/output_choice.h"
#include "story/run_output.h"

namespace dedado::tools {

// The output for `choice` on `out` (and `errors`, for what people read beside a script's output),
// the full log on `log` as well when there is one, and the report on `report` when there is one.
std::unique_ptr<RunOutput> chooseOutput(const OutputChoice& choice, std::ostream& out,
                                        std::ostream& errors, std::ostream* log,
                                        std::ostream* report = nullptr);

}  // namespace dedado::tools
