#pragma once
// Operations on the gate table and the RTU table of an instance block.

#include <cstddef>
#include <cstdint>

#include "state/vpi_state.h"

namespace dedado {

// Every gate unassigned, pending, without MSD, value or flags; every RTU slot free.
void resetTables(VpiState& state);

// Records an RTU the first time its address is met, with the first 5 characters of `text` (the
// address text from the RTU name on). A known address keeps its first name. A full table records
// nothing more and logs that the RTU was left out.
void registerRtu(VpiState& state, std::uint16_t rtuAddress, const char* text);

// The next gate above `gateId` bound to the RTU, or NO_GATE; always NO_GATE for RTU 0 (no RTU).
std::uint16_t nextGateOfRtu(const VpiState& state, std::uint32_t gateId, std::uint16_t rtuAddress);

// 1 exactly once per RTU of the RTU table between two start-ups; 0 otherwise.
int markRbeInitSent(VpiState& state, std::uint16_t rtuAddress);

// The lowest RTU slot holding the address, or nullptr. RTU_FREE names no RTU: it marks the free
// slots, and an address taken from a received message must never match one of them. The slot's
// name may be read once this has found it.
const RtuSlot* findRtu(const VpiState& state, std::uint16_t rtuAddress);

// The gate of a signal named by RTU address, MSD and database version: the lowest gate bound to
// the RTU in this run that learnt the MSD under that version; -1 when there is none. An MSD names
// a signal only within one version of the RTU's signal database: a gate that learnt the same MSD
// under another version holds another signal, or the same one at a place it has left, and is never
// matched by it. RTU 0 and 0xFFFF, and MSD 0 and 0xFFFF, never match: they name no bound gate with
// a learnt MSD.
std::int32_t findGateByMsd(const VpiState& state, std::uint16_t rtuAddress, std::uint16_t msd,
                           std::uint16_t dbVersion);

// The RTU reports database version `dbVersion`: its gates that learnt their MSDs under another
// version and still answer reads with a value (GATE_OK) are set pending, as their MSDs may now
// name other signals. Returns how many were set; they keep their MSDs until an MSD poll of the RTU.
std::size_t markStaleGates(VpiState& state, std::uint16_t rtuAddress, std::uint16_t dbVersion);

}  // namespace dedado
