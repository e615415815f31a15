// The reply decoder on any body OpenBSI might deliver, in a buffer of exactly the received size
// so that AddressSanitizer sees any read past it.

#include <cstdint>
#include <vector>

#include "fresh_state.h"
#include "receive/reply_decoder.h"
#include "wire/cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dedado;
  // Bytes 0-1: the msgId; byte 2: bit 0 sets msdPolling; the rest is the body (at most 256).
  if (size < 3) return 0;
  VpiState& state = test::freshInstance();
  // Gates of RTU 7 with and without learnt MSDs, so that replies walk several gates.
  for (std::uint32_t gate = 0; gate < 64; gate += 3) {
    state.gates[gate].rtuAddress = 7;
    state.gates[gate].msd = static_cast<std::uint16_t>(gate % 2 == 0 ? gate + 1 : 0);
  }
  std::uint16_t msgId = static_cast<std::uint16_t>((data[0] | data[1] << 8) & 0x3F);
  if ((data[1] & 0x80) != 0) msgId = wire::loadU16(data);
  wire::storeU16(&state.rxHeader[6], msgId);
  state.msdPolling = data[2] & 1;
  claimWrite(state, msgId < GATE_TABLE_SIZE ? msgId : 0);
  const std::size_t bodySize = std::min<std::size_t>(size - 3, RX_DATA_SIZE);
  const std::vector<std::uint8_t> body(data + 3, data + 3 + bodySize);
  decodeReply(state, body);
  return 0;
}
