#pragma once
// Report-by-exception messages, applied: values an RTU sends on its own. Each reported value goes
// to its gate (found by RTU address, MSD and database version, or by name through the host) and to
// the host. What the message asks in answer (an acknowledgement, an init request) is the answers'
// business (receive/rtu_answers.h).

#include <cstdint>
#include <span>

#include "state/vpi_state.h"
#include "wire/bsi_header.h"

namespace dedado {

// The answer an RBE message is owed.
struct RbeAnswerDue {
  enum class Kind {
    NONE,    // nothing: a message the driver could not read
    REPORT,  // a report, acknowledged with its sequence
    REINIT,  // the RTU asks for an init request
  };
  Kind kind = Kind::NONE;
  std::uint16_t rtuAddress = 0;
  std::uint8_t sequence = 0;  // REPORT: echoed in the acknowledgement
};

// Applies the RBE message whose body is `body`; nothing is read beyond its end. A report cut
// short keeps the elements before the cut and is still owed its acknowledgement: the RTU would
// only send the same report, cut the same way, again.
RbeAnswerDue applyRbe(VpiState& state, const ReceivedHeader& header,
                      std::span<const std::uint8_t> body);

}  // namespace dedado
