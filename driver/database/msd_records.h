#pragma once
// The bytes of the MSD database file: 32768 packed 12-byte gate records, record n for gate id n,
// no header. Encoded and decoded here on bytes alone (no file name, no file): the save and the
// load move the bytes, and the operator tools read the same bytes through the same decoder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "state/gate_slot.h"
#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::size_t MSD_FILE_SIZE = GATE_TABLE_SIZE * GATE_RECORD_SIZE;

// Encodes the gates' records one after the other into `out`, which holds 12 bytes a gate.
void encodeMsdRecords(std::span<const GateSlot> gates, std::span<std::uint8_t> out);

struct MsdFileSummary {
  std::size_t wholeRecords = 0;    // records laid over their gates whole
  std::size_t cutRecordBytes = 0;  // bytes of a last record cut short by the end (0 to 11)
  bool longer = false;             // bytes beyond the 32768 records, not read
};

// Lays the file's bytes, fed in chunks of any size in turn, over a gate table. A record cut
// short by the end replaces only the bytes it covers; bytes beyond 32768 records are counted,
// never laid anywhere.
class MsdFileDecoder {
 public:
  explicit MsdFileDecoder(std::span<GateSlot, GATE_TABLE_SIZE> gates) : gates_(gates) {}

  void feed(std::span<const std::uint8_t> bytes);
  // After the last chunk: the record cut short, if any, and what the file held.
  MsdFileSummary finish();

 private:
  std::span<GateSlot, GATE_TABLE_SIZE> gates_;
  std::size_t records_ = 0;
  std::array<std::uint8_t, GATE_RECORD_SIZE> pending_{};
  std::size_t pendingBytes_ = 0;
  bool longer_ = false;
};

}  // namespace dedado
