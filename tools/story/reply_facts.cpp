#include "story/reply_facts.h"

#include "receive/reply_message.h"

namespace dedado::tools {

namespace {

class Refusals {
 public:
  explicit Refusals(const ReplyQuestions& ask) : ask_(ask) {}

  bool learns(std::uint16_t /*gateId*/) const { return ask_.elementsCarryMsd; }
  std::uint16_t nextGate(std::uint16_t gateId) const {
    return ask_.nextGate ? ask_.nextGate(gateId) : NO_GATE;
  }
  void onReplyElement(const ReplyElement& element) {
    if (element.error != 0) found_.push_back({element.gateId, element.error});
  }
  [[nodiscard]] std::vector<RefusedElement> found() && { return std::move(found_); }

 private:
  const ReplyQuestions& ask_;
  std::vector<RefusedElement> found_;
};

}  // namespace

std::vector<RefusedElement> refusalsInReply(std::span<const std::uint8_t> body,
                                            std::uint16_t firstGate, const ReplyQuestions& ask) {
  const auto head = readReplyHead(body);
  if (!head || head->count == 0) return {};  // cut short, or a write's confirmation
  // The refusal of a written value ends the reply at its first element, as the driver reads it.
  if (head->firstError == REPLY_ERR_MI) return {{firstGate, REPLY_ERR_MI}};
  Refusals refusals(ask);
  parseReplyElements(body, *head, firstGate, refusals, refusals);
  return std::move(refusals).found();
}

}  // namespace dedado::tools
