#pragma once
// Alarm messages: reports of RTU signals with their time stamps.

#include "state/vpi_state.h"

namespace dedado {

// Takes the alarm message in `rxHeader` and `rxData`. Today it records the message's arrival;
// the alarm records are not handed to the host yet.
void decodeAlarms(VpiState& state);

}  // namespace dedado
