#include "lifecycle/config_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "outside/host_runtime.h"

namespace dedado {

namespace {

constexpr std::size_t LINE_MAX_KEPT = CONFIG_LINE_SIZE - 1;
// A last line without its line feed counts only when this many characters remain of it.
constexpr std::size_t LAST_LINE_MIN_KEPT = 3;
// The largest rate in seconds whose tenfold still fits the 16-bit field of tenths.
constexpr std::int64_t RBE_RATE_MAX_SECONDS = UINT16_MAX / 10;

bool kept(int c) {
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

void applyRbeLine(VpiState& state, const char* on) {
  state.rbeOn = 1;
  // The number starts after "ON" and one more character, whatever that is; a line that ends
  // before that position carries no number.
  std::int64_t seconds = state.rbeRate;
  const bool numberGiven = std::strlen(on) > 3 && readDecimal(on + 3, seconds);
  if (numberGiven && (seconds < 0 || seconds > RBE_RATE_MAX_SECONDS)) {
    err(host::LOG_NOTICE,
        "DedADO: RBE SCAN RATE=%lld sec out of range (0 to %lld sec), rate kept at %d tenths",
        static_cast<long long>(seconds), static_cast<long long>(RBE_RATE_MAX_SECONDS),
        state.rbeRate);
    return;
  }
  err(host::LOG_NOTICE, "DedADO: Support RBE handler, SCAN RATE=%d sec", static_cast<int>(seconds));
  // Without a number the rate held is taken as seconds and multiplied again; a rate that has
  // been multiplied before may no longer fit when multiplied once more.
  if (seconds > RBE_RATE_MAX_SECONDS) {
    err(host::LOG_NOTICE, "DedADO: RBE SCAN RATE=%d sec too large, rate kept at %d tenths",
        static_cast<int>(seconds), state.rbeRate);
    return;
  }
  state.rbeRate = static_cast<std::uint16_t>(seconds * 10);
}

}  // namespace

int readConfigLine(std::FILE* file, std::span<char, CONFIG_LINE_SIZE> line) {
  std::size_t count = 0;
  std::size_t dropped = 0;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) {
      if (count < LAST_LINE_MIN_KEPT) return 0;
      break;
    }
    if (c == '\n') break;
    if (!kept(c)) continue;
    if (count < LINE_MAX_KEPT) {
      line[count++] = static_cast<char>(c);
    } else {
      ++dropped;
    }
  }
  line[count] = '\0';
  if (dropped != 0) {
    err(host::LOG_NOTICE, "DedADO: Line of DedADO.int longer than %d characters, %d dropped",
        static_cast<int>(LINE_MAX_KEPT), static_cast<int>(dropped));
  }
  return 1;
}

void examineConfigLine(VpiState& state, const char* line) {
  if (std::strstr(line, "ALARM") != nullptr && switchedOn(line) != nullptr) {
    err(host::LOG_NOTICE, "DedADO: Support Alarm handler !!!");
    state.alarmsOn = 1;
  }
  if (std::strstr(line, "RBE") != nullptr) {
    if (const char* on = switchedOn(line)) applyRbeLine(state, on);
  }
}

int readConfigFile(VpiState& state) {
  std::FILE* file = std::fopen(CONFIG_FILE, "r");
  if (file == nullptr) {
    err(host::LOG_NOTICE, "DedADO: File DedADO.int not found !");
    return 0;
  }
  std::array<char, CONFIG_LINE_SIZE> line{};
  for (;;) {
    line.fill('\0');
    if (readConfigLine(file, line) == 0) break;
    examineConfigLine(state, line.data());
  }
  std::fclose(file);
  return 1;
}

}  // namespace dedado
