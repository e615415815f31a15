#include "lifecycle/config_lines.h"

#include <algorithm>
#include <cstring>

#include "outside/host_runtime.h"

namespace dedado {

namespace {

constexpr std::size_t LINE_MAX_KEPT = CONFIG_LINE_SIZE - 1;
// A last line without its line feed counts only when this many characters remain of it.
constexpr std::size_t LAST_LINE_MIN_KEPT = 3;
// The largest rate in seconds whose tenfold still fits the 16-bit field of tenths.
constexpr std::int64_t RBE_RATE_MAX_SECONDS = UINT16_MAX / 10;

bool kept(std::uint8_t c) {
  return c >= 0x21 && c <= 0x7F;
}

// The "ON" that follows the line's first "=", or nullptr. The "=" is searched from the line's
// start, not from the keyword, so one "=" can serve both keywords of a line.
const char* switchedOn(const char* line) {
  const char* equals = std::strchr(line, '=');
  return equals != nullptr ? std::strstr(equals, "ON") : nullptr;
}

// A decimal integer as "%d" reads one (no blanks are left in a kept line), without the overflow
// that makes scanf's behaviour undefined: the value is held in 64 bits and saturates there.
bool readDecimal(const char* text, std::int64_t& value) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return false;
  std::int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = std::min<std::int64_t>(magnitude * 10 + (*text - '0'), INT32_MAX + 1LL);
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

RbeRateOutcome applyRbeLine(ConfigSettings& settings, const char* on) {
  settings.rbeOn = 1;
  // The number starts after "ON" and one more character, whatever that is; a line that ends
  // before that position carries no number.
  std::int64_t seconds = settings.rbeRate;
  const bool numberGiven = std::strlen(on) > 3 && readDecimal(on + 3, seconds);
  if (numberGiven && (seconds < 0 || seconds > RBE_RATE_MAX_SECONDS)) {
    err(host::LOG_NOTICE,
        "DedADO: RBE SCAN RATE=%lld sec out of range (0 to %lld sec), rate kept at %d tenths",
        static_cast<long long>(seconds), static_cast<long long>(RBE_RATE_MAX_SECONDS),
        settings.rbeRate);
    return RbeRateOutcome::OUT_OF_RANGE;
  }
  err(host::LOG_NOTICE, "DedADO: Support RBE handler, SCAN RATE=%d sec", static_cast<int>(seconds));
  // Without a number the rate held is taken as seconds and multiplied again; a rate that has
  // been multiplied before may no longer fit when multiplied once more.
  if (seconds > RBE_RATE_MAX_SECONDS) {
    err(host::LOG_NOTICE, "DedADO: RBE SCAN RATE=%d sec too large, rate kept at %d tenths",
        static_cast<int>(seconds), settings.rbeRate);
    return RbeRateOutcome::TOO_LARGE;
  }
  settings.rbeRate = static_cast<std::uint16_t>(seconds * 10);
  return RbeRateOutcome::SET;
}

}  // namespace

void ConfigLineSplitter::feed(std::span<const std::uint8_t> bytes, ConfigLineSink& sink) {
  for (const std::uint8_t c : bytes) {
    if (c == '\n') {
      endLine(sink);
    } else if (kept(c)) {
      if (kept_ < LINE_MAX_KEPT) {
        line_[kept_++] = static_cast<char>(c);
      } else {
        ++dropped_;
      }
    }
  }
}

void ConfigLineSplitter::finish(ConfigLineSink& sink) {
  if (kept_ >= LAST_LINE_MIN_KEPT) endLine(sink);
  kept_ = 0;
  dropped_ = 0;
}

void ConfigLineSplitter::endLine(ConfigLineSink& sink) {
  line_[kept_] = '\0';
  if (dropped_ != 0) {
    err(host::LOG_NOTICE, "DedADO: Line of DedADO.int longer than %d characters, %d dropped",
        static_cast<int>(LINE_MAX_KEPT), static_cast<int>(dropped_));
  }
  sink.onConfigLine(line_.data());
  kept_ = 0;
  dropped_ = 0;
}

RbeRateOutcome examineConfigLine(ConfigSettings& settings, const char* line) {
  if (std::strstr(line, "ALARM") != nullptr && switchedOn(line) != nullptr) {
    err(host::LOG_NOTICE, "DedADO: Support Alarm handler !!!");
    settings.alarmsOn = 1;
  }
  if (std::strstr(line, "RBE") != nullptr) {
    if (const char* on = switchedOn(line)) return applyRbeLine(settings, on);
  }
  return RbeRateOutcome::UNTOUCHED;
}

}  // namespace dedado
