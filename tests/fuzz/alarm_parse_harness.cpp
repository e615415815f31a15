// The parse step of alarm messages on the input alone: no instance block, no outside call. The
// input is the body, exactly as long as given, so that AddressSanitizer sees any read past it.

#include <cstdint>
#include <span>

#include "receive/alarm_message.h"

namespace {

class CheckingSink final : public dedado::AlarmRecordSink {
 public:
  explicit CheckingSink(std::span<const std::uint8_t> body) : body_(body) {}

  void onAlarmRecord(const dedado::AlarmRecord& record) override {
    // The name lies inside the body and a NUL follows it there.
    const auto* begin = reinterpret_cast<const char*>(body_.data());
    const char* name = record.name.data();
    if (name < begin || name + record.name.size() >= begin + body_.size()) __builtin_trap();
    if (name[record.name.size()] != '\0') __builtin_trap();
    ++records_;
  }

  std::size_t records() const { return records_; }

 private:
  std::span<const std::uint8_t> body_;
  std::size_t records_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> body(data, size);
  const auto head = dedado::readAlarmHead(body);
  if (!head) return 0;
  CheckingSink sink(body);
  const auto parsed = dedado::parseAlarmRecords(body, head->countOrCode, sink);
  if (parsed.delivered != sink.records() || parsed.delivered > parsed.announced) __builtin_trap();
  if (parsed.cut != (parsed.delivered < parsed.announced)) __builtin_trap();
  return 0;
}
