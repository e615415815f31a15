/*
 * Parses request bytes back with a wire::Reader and checks in.ok() after the fields it needs, so a
 * message cut short yields nullopt rather than a partly filled result.
 */
#include "requests/request_reading.h"

#include "requests/request_layouts.h"
#include "wire/cursor.h"

namespace dedado {

std::optional<ReadRequestRead> readReadRequest(std::span<const std::uint8_t> data) {
  wire::Reader in(data);
  const std::uint8_t opcode = in.u8();
  if (!in.ok()) return std::nullopt;
  ReadRequestRead read;
  if (opcode == OP_READ_BY_NAME) {
    // 04 03 D0 01 FF, count, the names.
    in.skip(READ_BY_NAME_COUNT_OFFSET - 1);
    read.byName = true;
    read.count = in.u8();
    return in.ok() ? std::optional(read) : std::nullopt;
  }
  if (opcode != OP_READ_BY_MSD) return std::nullopt;
  // 00 01 C0, dbVersion, FF, count, the MSDs.
  in.skip(2);
  read.dbVersion = in.u16();
  in.skip(1);
  read.count = in.u8();
  // Read only so that in.ok() proves at least one MSD follows; a message with a count but no first
  // MSD reads as none.
  const std::uint16_t first = in.u16();
  if (!in.ok()) return std::nullopt;
  read.firstMsd = first;
  return read;
}

std::optional<RbeInitRead> readRbeInit(std::span<const std::uint8_t> data) {
  // 03 01, rate, 01, mode, 00 00 03.
  wire::Reader in(data);
  if (in.u8() != RBE_INIT_CODE) return std::nullopt;
  in.skip(1);
  RbeInitRead read;
  read.rate = in.u16();
  in.skip(1);
  read.mode = in.u8();
  return in.ok() ? std::optional(read) : std::nullopt;
}

bool isRbeAck(std::span<const std::uint8_t> data) {
  return !data.empty() && data[0] == RBE_ACK_CODE;
}

}  // namespace dedado
