#pragma once
// The parts of the read command, each usable by the write command too.

#include <cstdint>

#include "outside/vpi.h"
#include "state/vpi_state.h"

namespace dedado {

// The answer from the gate table for a signal or bit gate: its status, or 0 with the value (or
// the bit) written into the value cell.
std::int32_t answerFromGate(const GateSlot& slot, std::int32_t kind, std::uint8_t* valueCell);

// A read request for one gate (by name until its MSD is known, then by MSD), then the answer.
std::int32_t singleRead(VpiState& state, const GateIoData& io);

// One request for the values of a run of gates of one RTU.
std::int32_t blockRead(VpiState& state, const GateIoData& io);

// Learns the MSDs of every gate of one RTU again, then saves the gate table.
std::int32_t pollMsds(VpiState& state, const GateIoData& io);

}  // namespace dedado
