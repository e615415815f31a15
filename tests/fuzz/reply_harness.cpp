// The reply's parse step on any body OpenBSI might deliver, in a buffer of exactly the received
// size so that AddressSanitizer sees any read past it. The walk's questions are answered from
// the input: which gates learn their MSDs, and how many gates the RTU has.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "outside/openbsi.h"
#include "receive/reply_message.h"
#include "wire/cursor.h"

namespace {

using namespace dedado;

// Gates 0, 1, 2 ... up to `gates`; gate k learns when bit k % 32 of `learning` is set. Checks what
// the parse hands over as it goes.
class InputWalk {
 public:
  InputWalk(std::uint32_t learning, std::uint16_t gates) : learning_(learning), gates_(gates) {}

  bool learns(std::uint16_t gateId) { return ((learning_ >> (gateId % 32)) & 1) != 0; }
  std::uint16_t nextGate(std::uint16_t gateId) {
    return gateId + 1 < gates_ ? static_cast<std::uint16_t>(gateId + 1) : std::uint16_t{0xFFFF};
  }
  void onReplyElement(const ReplyElement& element) {
    // In walk order, one gate at a time; MSD and version exactly where the gate learns.
    if (element.gateId != expected_++) __builtin_trap();
    const bool value = element.error == 0;
    if (value && element.learnt.has_value() != learns(element.gateId)) __builtin_trap();
    if (!value && element.learnt.has_value()) __builtin_trap();
    if (value && ((element.type & DT_MASK) == DT_ILLEGAL || (element.type & DT_MASK) == DT_STRING))
      __builtin_trap();
  }

  std::uint16_t handed() const { return expected_; }

 private:
  std::uint32_t learning_;
  std::uint16_t gates_;
  std::uint16_t expected_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes 0-3: which gates learn; byte 4: how many gates the walk has; the rest is the body (at
  // most 256 bytes, what the receive buffer holds).
  if (size < 5) return 0;
  const std::uint32_t learning = wire::loadU32(data);
  const auto gates = static_cast<std::uint16_t>(data[4]);
  const std::size_t bodySize = std::min<std::size_t>(size - 5, RX_DATA_SIZE);
  const std::vector<std::uint8_t> body(data + 5, data + 5 + bodySize);
  const auto head = readReplyHead(body);
  if (!head) return 0;
  InputWalk walk(learning, gates);
  const ReplyElementsParsed parsed = parseReplyElements(body, *head, 0, walk, walk);
  if (parsed.delivered != walk.handed() || parsed.delivered > head->count) __builtin_trap();
  if (parsed.end == ReplyEnd::ALL && parsed.delivered != head->count) __builtin_trap();
  return 0;
}
