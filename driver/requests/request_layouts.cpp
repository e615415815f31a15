/*
 * Writes each request's bytes through a wire::Writer by chaining field writes, then reports
 * out.ok() at the end, so a write past the buffer shows only as the returned false. Poll packets
 * use the begin, append and finish calls in that order: finish patches the count byte that begin
 * left as 0.
 */
#include "requests/request_layouts.h"

namespace dedado {

namespace {
void putWriteTail(wire::Writer& out, std::uint8_t code,
                  std::span<const std::uint8_t, ANALOG_VALUE_SIZE> analogValue) {
  out.u8(code);
  // Only WR_ANALOG carries the 4 value bytes; bit and logical codes end the request at the code
  // byte.
  if (code == WR_ANALOG) out.bytes(analogValue);
}
}  // namespace

bool buildReadByMsd(wire::Writer& out, std::uint16_t dbVersion,
                    std::span<const std::uint16_t> msds) {
  // The count goes out in one byte, so more than 255 MSDs is refused before anything is written.
  if (msds.size() > 0xFF) return false;
  out.u8(OP_READ_BY_MSD).u8(0x01).u8(SELECT_VALUE).u16(dbVersion).u8(SECURITY_LEVEL);
  out.u8(static_cast<std::uint8_t>(msds.size()));
  for (const std::uint16_t msd : msds) out.u16(msd);
  return out.ok();
}

bool beginReadByName(wire::Writer& out) {
  out.u8(OP_READ_BY_NAME).u8(0x03).u8(SELECT_VALUE_MSD_VERSION).u8(0x01).u8(SECURITY_LEVEL).u8(0);
  return out.ok();
}

bool appendName(wire::Writer& out, std::string_view name) {
  return out.cstring(name).ok();
}

bool finishReadByName(wire::Writer& out, std::uint8_t count) {
  // Overwrites the 0 that beginReadByName wrote at offset 5; for example, a packet of 3 names sets
  // byte 5 to 3.
  return out.patchU8(READ_BY_NAME_COUNT_OFFSET, count).ok();
}

bool buildReadByName(wire::Writer& out, std::string_view name) {
  return beginReadByName(out) && appendName(out, name) && finishReadByName(out, 1);
}

bool buildWriteByMsd(wire::Writer& out, std::uint16_t dbVersion, std::uint16_t msd,
                     std::uint8_t code,
                     std::span<const std::uint8_t, ANALOG_VALUE_SIZE> analogValue) {
  out.u8(OP_WRITE_BY_MSD).u16(dbVersion).u8(SECURITY_LEVEL).u8(0x01).u16(msd);
  putWriteTail(out, code, analogValue);
  return out.ok();
}

bool buildWriteByName(wire::Writer& out, std::string_view name, std::uint8_t code,
                      std::span<const std::uint8_t, ANALOG_VALUE_SIZE> analogValue) {
  out.u8(OP_WRITE_BY_NAME).u8(SECURITY_LEVEL).u8(0x01).cstring(name);
  putWriteTail(out, code, analogValue);
  return out.ok();
}

bool buildRbeAck(wire::Writer& out, std::uint8_t sequence) {
  out.u8(RBE_ACK_CODE).u8(0x01).u8(sequence);
  return out.ok();
}

bool buildRbeInit(wire::Writer& out, std::uint16_t rate, std::uint8_t mode) {
  out.u8(RBE_INIT_CODE).u8(0x01).u16(rate).u8(0x01).u8(mode).u8(0x00).u8(0x00).u8(0x03);
  return out.ok();
}

}  // namespace dedado
