/*
 * Converts between gate slots and the database file's 12-byte records. encodeMsdRecords packs
 * gates into a caller's buffer, as many as it has room for. MsdFileDecoder lays bytes fed in
 * chunks of any size onto the gates in order and gathers a record split across two chunks in
 * pending_; finish then reports the counts.
 */
#include "database/msd_records.h"

#include <algorithm>

#include "wire/cursor.h"

namespace dedado {

namespace {

// The fixed layout, stored and loaded directly: the save and the load pass over all 32768
// records, and the callers guarantee the 12 bytes.
void encodeRecord(const GateSlot& gate, std::uint8_t* at) {
  // Offsets 0, 2, 3, 5, 7 and 11 here must match the ones decodeRecord reads, so a change to one
  // means a change to both.
  wire::storeU16(at, load(gate.rtuAddress));
  at[2] = load(gate.status);
  wire::storeU16(at + 3, load(gate.msd));
  wire::storeU16(at + 5, load(gate.dbVersion));
  wire::storeU32(at + 7, load(gate.value));
  at[11] = load(gate.flags);
}

void decodeRecord(const std::uint8_t* at, GateSlot& gate) {
  store(gate.rtuAddress, wire::loadU16(at));
  store(gate.status, at[2]);
  store(gate.msd, wire::loadU16(at + 3));
  store(gate.dbVersion, wire::loadU16(at + 5));
  store(gate.value, wire::loadU32(at + 7));
  store(gate.flags, at[11]);
}

}  // namespace

void encodeMsdRecords(std::span<const GateSlot> gates, std::span<std::uint8_t> out) {
  const std::size_t count = std::min(gates.size(), out.size() / GATE_RECORD_SIZE);
  for (std::size_t i = 0; i < count; ++i) encodeRecord(gates[i], out.data() + i * GATE_RECORD_SIZE);
}

void MsdFileDecoder::feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (records_ == GATE_TABLE_SIZE) {
      longer_ = true;
      return;
    }
    // With nothing pending, a whole record is decoded straight from the chunk. For example, a
    // 100-byte chunk gives 8 records here, and its last 4 bytes wait in pending_ for 8 more from
    // the next chunk.
    if (pendingBytes_ == 0 && bytes.size() >= GATE_RECORD_SIZE) {
      decodeRecord(bytes.data(), gates_[records_++]);
      bytes = bytes.subspan(GATE_RECORD_SIZE);
      continue;
    }
    // A record that straddles two chunks is gathered first.
    const std::size_t take = std::min(GATE_RECORD_SIZE - pendingBytes_, bytes.size());
    std::copy_n(bytes.begin(), take, pending_.begin() + static_cast<std::ptrdiff_t>(pendingBytes_));
    pendingBytes_ += take;
    bytes = bytes.subspan(take);
    if (pendingBytes_ == GATE_RECORD_SIZE) {
      decodeRecord(pending_.data(), gates_[records_++]);
      pendingBytes_ = 0;
    }
  }
}

MsdFileSummary MsdFileDecoder::finish() {
  MsdFileSummary summary{
      .wholeRecords = records_, .cutRecordBytes = pendingBytes_, .longer = longer_};
  // The summary is taken first, so cutRecordBytes still reports the cut. records_ is not advanced,
  // so the cut record is not counted as whole.
  if (pendingBytes_ != 0 && records_ < GATE_TABLE_SIZE) {
    decodeGateRecord(std::span<const std::uint8_t>(pending_.data(), pendingBytes_),
                     gates_[records_]);
    pendingBytes_ = 0;
  }
  return summary;
}

}  // namespace dedado
