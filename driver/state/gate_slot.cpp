#include "state/gate_slot.h"

#include <array>

#include "wire/cursor.h"

namespace dedado {

void encodeGateRecord(const GateSlot& slot, std::span<std::uint8_t, GATE_RECORD_SIZE> record) {
  wire::Writer out(record);
  out.u16(load(slot.rtuAddress))
      .u8(load(slot.status))
      .u16(load(slot.msd))
      .u16(load(slot.dbVersion))
      .u32(load(slot.value))
      .u8(load(slot.flags));
}

void decodeGateRecord(std::span<const std::uint8_t> record, GateSlot& slot) {
  // Lay the record over the slot's current bytes so that a short record changes only what it
  // covers, whatever the in-memory order of the fields.
  std::array<std::uint8_t, GATE_RECORD_SIZE> merged{};
  encodeGateRecord(slot, merged);
  for (std::size_t i = 0; i < record.size() && i < merged.size(); ++i) merged[i] = record[i];

  wire::Reader in(merged);
  store(slot.rtuAddress, in.u16());
  store(slot.status, in.u8());
  store(slot.msd, in.u16());
  store(slot.dbVersion, in.u16());
  store(slot.value, in.u32());
  store(slot.flags, in.u8());
}

}  // namespace dedado
