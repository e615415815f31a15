// The parse step of RBE reports on the input alone: no instance block, no outside call. The input
// is the body, exactly as long as given, so that AddressSanitizer sees any read past it.

#include <cstdint>
#include <span>

#include "receive/rbe_message.h"

namespace {

class CheckingSink final : public dedado::RbeElementSink {
 public:
  CheckingSink(std::span<const std::uint8_t> body, bool names) : body_(body), names_(names) {}

  void onRbeElement(const dedado::RbeElement& element) override {
    if (element.name.has_value() != names_) __builtin_trap();
    if (element.name) {
      // The name lies inside the body and a NUL follows it there.
      const auto* begin = reinterpret_cast<const char*>(body_.data());
      const char* name = element.name->data();
      if (name < begin || name + element.name->size() >= begin + body_.size()) __builtin_trap();
      if (name[element.name->size()] != '\0') __builtin_trap();
    }
    ++elements_;
  }

  std::size_t elements() const { return elements_; }

 private:
  std::span<const std::uint8_t> body_;
  bool names_;
  std::size_t elements_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> body(data, size);
  const auto head = dedado::readRbeReportHead(body);
  if (!head) return 0;
  CheckingSink sink(body, (head->type & dedado::RBE_NAMES) != 0);
  const auto parsed = dedado::parseRbeElements(body, *head, sink);
  if (parsed.delivered != sink.elements() || parsed.delivered > parsed.announced) __builtin_trap();
  if (parsed.cut != (parsed.delivered < parsed.announced)) __builtin_trap();
  return 0;
}
