/*
 * Builds the 20-byte header that the OpenBSI send call takes, and unpacks the header and the
 * 256-byte buffer of one receive call. receiveNext repeats receiveOnce with 8 ms pauses for as
 * long as the result is 2, the empty result.
 */
#include "bsi_calls.h"

#include "outside/openbsi.h"
#include "outside/platform.h"
#include "wire/cursor.h"

namespace dedado::test {

std::int32_t sendRequest(std::uint16_t rtuAddress, std::uint8_t function, std::uint16_t msgId,
                         const std::vector<std::uint8_t>& data, bool replyExpected) {
  std::uint8_t header[20] = {};
  // The header's first 16-bit field is set to its own size, 20, before the call.
  wire::storeU16(header, 20);
  header[2] = 1;
  wire::storeU16(header + 3, rtuAddress);
  header[5] = function;
  wire::storeU16(header + 6, msgId);
  header[10] = 3;
  wire::storeU16(header + 11, replyExpected ? 1 : 0);
  return BSISendData(data.data(), static_cast<std::int32_t>(data.size()), header);
}

Reception receiveOnce() {
  std::uint8_t header[20] = {};
  std::uint8_t buffer[256] = {};
  wire::storeU16(header, 20);
  Reception r;
  r.result = BSIReceiveData(buffer, sizeof buffer, header);
  r.rtuAddress = wire::loadU16(header + 3);
  r.msgId = wire::loadU16(header + 6);
  r.msgType = wire::loadU16(header + 8);
  // Only result 1 fills data, and it copies all 256 bytes whatever the message length; any other
  // result leaves data empty, so head() then returns nothing.
  if (r.result == 1) r.data.assign(buffer, buffer + sizeof buffer);
  return r;
}

Reception receiveNext(std::size_t pauses) {
  Reception r = receiveOnce();
  // With pauses = N this makes at most N + 1 receive calls.
  for (std::size_t i = 0; i < pauses && r.result == 2; ++i) {
    Sleep(8);
    r = receiveOnce();
  }
  return r;
}

}  // namespace dedado::test
