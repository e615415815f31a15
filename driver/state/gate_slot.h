#pragma once
// One gate of the gate table. In memory every field is naturally aligned so that both threads can
// reach it through std::atomic_ref; the MSD database file holds the packed 12-byte record, which
// `encodeGateRecord` and `decodeGateRecord` translate explicitly.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dedado {

inline constexpr std::uint8_t GATE_OK = 0;
inline constexpr std::uint8_t GATE_PENDING = 1;
inline constexpr std::uint8_t GATE_COMM_ERROR = 2;
// A slot the MSD database file bound to an RTU, whose gate no address compiled since start-up:
// it keeps its MSD for the gate's compile, but until then it is no gate of its RTU's (block reads,
// reply walks, MSD polls and look-ups by MSD pass it by), so that no value goes to a gate id this
// configuration does not use. A read answers it as pending.
inline constexpr std::uint8_t GATE_NOT_COMPILED = 3;

inline constexpr std::uint8_t FLAG_HAS_VALUE = 0x01;
inline constexpr std::uint8_t FLAG_M = 0x10;
inline constexpr std::uint8_t FLAG_C = 0x20;
inline constexpr std::uint8_t FLAG_A = 0x40;
inline constexpr std::uint8_t FLAG_Q = 0x80;

struct GateSlot {
  // The 4 value bytes as one little-endian word: byte i of the record is bits 8i..8i+7. An analog
  // value is the float's bit pattern; a logical value sits in the upper half (bytes 2 and 3).
  std::uint32_t value;
  std::uint16_t rtuAddress;
  std::uint16_t msd;
  std::uint16_t dbVersion;
  std::uint8_t status;
  std::uint8_t flags;
};
static_assert(sizeof(GateSlot) == 12);

// Relaxed atomic access to one field of a slot, for the two threads that share the table.
template <typename T>
T load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T, typename V>
void store(T& field, V value) {
  std::atomic_ref<T>(field).store(static_cast<T>(value), std::memory_order_relaxed);
}

// Whether the slot is one of the RTU's gates in this run: bound to it, and compiled since
// start-up.
inline bool boundTo(const GateSlot& slot, std::uint16_t rtuAddress) {
  return load(slot.rtuAddress) == rtuAddress && load(slot.status) != GATE_NOT_COMPILED;
}

// The packed file record.
inline constexpr std::size_t GATE_RECORD_SIZE = 12;

// Writes the slot as the 12-byte record: rtuAddress, status, msd, dbVersion, value, flags.
void encodeGateRecord(const GateSlot& slot, std::span<std::uint8_t, GATE_RECORD_SIZE> record);

// Replaces the slot's fields from a record of up to 12 bytes. A record cut short replaces only
// the fields, or the bytes of a field, that it covers; the rest of the slot keeps its values.
void decodeGateRecord(std::span<const std::uint8_t> record, GateSlot& slot);

// The logical state that the driver keeps in the upper half of a value word.
constexpr std::uint32_t withLogical(std::uint32_t value, std::uint16_t state) {
  return (value & 0xFFFFu) | (std::uint32_t{state} << 16);
}
constexpr std::uint16_t logicalOf(std::uint32_t value) {
  return static_cast<std::uint16_t>(value >> 16);
}

}  // namespace dedado
