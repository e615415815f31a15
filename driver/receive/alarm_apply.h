#pragma once
// Alarm messages, applied: RTU signals reported with the RTU's time stamp of the event. Each
// record's gate is found by RTU address, MSD and database version, or by name through the host;
// it takes the value, the signal's MSD, database version and status flags, and the host takes the
// value with its time stamp.

#include <cstdint>
#include <span>

#include "receive/rtu_time.h"
#include "state/vpi_state.h"
#include "wire/bsi_header.h"

namespace dedado {

// Applies the alarm message whose body is `body` (the RTU of `header` names the message in the
// lines about a message too short or cut). Nothing is read beyond the end of `body`.
void applyAlarms(VpiState& state, const ReceivedHeader& header, std::span<const std::uint8_t> body);

// Hands the cooked value to the host with the time stamp converted to local calendar time, and
// logs the time as the conversion made it.
void putTimedValue(const VpiState& state, std::uint16_t gateId, const RtuTime& time, double cooked);

}  // namespace dedado
