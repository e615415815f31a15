// The MSD database file's decoder on any bytes, whatever their length, fed in chunks whose size
// the input's first byte chooses, over a fresh gate table.

#include <algorithm>
#include <cstdint>
#include <span>

#include "database/msd_records.h"
#include "fresh_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  VpiState& state = test::freshInstance();
  const std::span<const std::uint8_t> bytes(data, size);
  const std::size_t chunk = size == 0 ? 1 : std::size_t{data[0]} * 97 + 1;
  MsdFileDecoder decoder(state.gates);
  for (std::size_t at = 0; at < size; at += chunk) {
    decoder.feed(bytes.subspan(at, std::min(chunk, size - at)));
  }
  const MsdFileSummary summary = decoder.finish();
  const std::size_t laid = std::min(size, MSD_FILE_SIZE);
  if (summary.wholeRecords != laid / GATE_RECORD_SIZE) __builtin_trap();
  if (summary.cutRecordBytes != laid % GATE_RECORD_SIZE) __builtin_trap();
  if (summary.longer != (size > MSD_FILE_SIZE)) __builtin_trap();
  return 0;
}
