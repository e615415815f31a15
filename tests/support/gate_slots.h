#pragma once
// Gate slots in tests: compared field by field whatever their in-memory order, and printed by
// field name when an expectation fails.

#include <ostream>

#include "state/gate_slot.h"

namespace dedado {

inline bool operator==(const GateSlot& a, const GateSlot& b) {
  return a.rtuAddress == b.rtuAddress && a.status == b.status && a.msd == b.msd &&
         a.dbVersion == b.dbVersion && a.value == b.value && a.flags == b.flags;
}

inline void PrintTo(const GateSlot& slot, std::ostream* os) {
  *os << std::hex << "{rtuAddress 0x" << slot.rtuAddress << ", status " << int{slot.status}
      << ", msd 0x" << slot.msd << ", dbVersion 0x" << slot.dbVersion << ", value 0x" << slot.value
      << ", flags 0x" << int{slot.flags} << "}" << std::dec;
}

}  // namespace dedado
