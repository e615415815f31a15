#pragma once
// The choice over the type of a received message.

#include "state/vpi_state.h"

namespace dedado {

// Hands the message in `rxHeader` and `rxData` to its decoder by `msgType`; other types are
// logged and dropped.
void dispatchMessage(VpiState& state);

}  // namespace dedado
