/*
 * Decodes the DTR and RTS settings from the port flags by fixed bit masks, testing enable, then
 * handshake, then toggle. A word with several bits set takes the first match: 0x8101 gives Enabled
 * for DTR, not Handshake.
 */
#include "serial/line_control.h"

namespace dedado {

namespace {
constexpr std::uint16_t DTR_ENABLE_BITS = 0x0101;
constexpr std::uint16_t DTR_HANDSHAKE_BIT = 0x8000;
constexpr std::uint16_t RTS_ENABLE_BITS = 0x0202;
constexpr std::uint16_t RTS_HANDSHAKE_BIT = 0x1000;
constexpr std::uint16_t RTS_TOGGLE_BIT = 0x2000;
}  // namespace

LineControl dtrControl(std::uint16_t portFlags) {
  if ((portFlags & DTR_ENABLE_BITS) != 0) return LineControl::Enabled;
  if ((portFlags & DTR_HANDSHAKE_BIT) != 0) return LineControl::Handshake;
  return LineControl::Disabled;
}

LineControl rtsControl(std::uint16_t portFlags) {
  if ((portFlags & RTS_ENABLE_BITS) != 0) return LineControl::Enabled;
  if ((portFlags & RTS_HANDSHAKE_BIT) != 0) return LineControl::Handshake;
  if ((portFlags & RTS_TOGGLE_BIT) != 0) return LineControl::Toggle;
  return LineControl::Disabled;
}

}  // namespace dedado
