#pragma once
// Report-by-exception messages: values an RTU sends on its own.

#include "state/vpi_state.h"

namespace dedado {

// Takes the RBE message in `rxHeader` and `rxData`. Today it records the message's arrival; the
// reports are not handed to the host, acknowledged or answered with init requests yet.
void decodeRbe(VpiState& state);

}  // namespace dedado
