#pragma once
// The OpenBSI calls as a peer test makes them: a request with its 20-byte header, and one receive
// into a 256-byte buffer, the way the driver's receive thread calls it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dedado::test {

struct Reception {
  std::int32_t result = 0;
  std::uint16_t rtuAddress = 0;
  std::uint16_t msgId = 0;
  std::uint16_t msgType = 0;
  std::vector<std::uint8_t> data;  // the whole 256-byte receive buffer
};

std::int32_t sendRequest(std::uint16_t rtuAddress, std::uint8_t function, std::uint16_t msgId,
                         const std::vector<std::uint8_t>& data, bool replyExpected = true);

Reception receiveOnce();

// The first `size` bytes of the buffer of a reception.
inline std::vector<std::uint8_t> head(const Reception& r, std::size_t size) {
  return {r.data.begin(),
          r.data.begin() + static_cast<std::ptrdiff_t>(std::min(size, r.data.size()))};
}

// Receives until a message or failure arrives, pausing 8 ms between empty receives like the
// receive thread; gives up after `pauses` pauses with an RX_EMPTY result.
Reception receiveNext(std::size_t pauses = 100000);

}  // namespace dedado::test
