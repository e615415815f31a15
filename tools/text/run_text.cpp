#include "text/run_text.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "outside/vpi.h"
#include "text/local_time.h"

namespace dedado::tools {

std::string clockStamp(std::uint64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "[%8.3f s]", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

std::string seconds(std::uint64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(milliseconds) / 1000.0);
  std::string value = text;
  while (value.back() == '0') value.pop_back();
  if (value.back() == '.') value.pop_back();
  return value + " s";
}

const char* readResultWord(std::int32_t result) {
  switch (result) {
    case VPI_DONE:
      return "done";
    case VPI_REJECT:
      return "pending";
    case VPI_COMM_FAIL:
      return "failed";
    default:
      return "?";
  }
}

std::string readResultText(std::int32_t result) {
  switch (result) {
    case VPI_REJECT:
      return "pending (no value yet)";
    case VPI_COMM_FAIL:
      return "failed (communication)";
    default:
      return readResultWord(result);
  }
}

const char* writeResultWord(std::int32_t result) {
  switch (result) {
    case VPI_DONE:
      return "done";
    case VPI_REJECT:
      return "refused";
    case VPI_COMM_FAIL:
      return "failed";
    default:
      return "?";
  }
}

const char* compileResultWord(std::int32_t result) {
  return result == VPI_DONE ? "accepted" : "refused";
}

const char* kindName(std::int32_t kind) {
  switch (kind) {
    case KIND_SIGNAL:
      return "signal";
    case KIND_BLOCK:
      return "block";
    case KIND_BIT_M:
      return "M bit";
    case KIND_BIT_A:
      return "A bit";
    case KIND_BIT_C:
      return "C bit";
    case KIND_BIT_Q:
      return "Q bit";
    case KIND_TIMESYNC:
      return "time sync";
    case KIND_POLL:
      return "MSD poll";
    default:
      return "?";
  }
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", value);
  return text;
}

std::string exactNumber(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : number(value);
}

std::string rtuLabel(std::uint16_t address, const std::string& name) {
  std::string label = "RTU " + std::to_string(address);
  if (!name.empty()) label += " (" + name + ")";
  return label;
}

std::string isoStamp(std::int32_t time, std::uint16_t milliseconds) {
  const std::time_t seconds = time;
  std::tm local{};
  char text[48];
  if (time < 0 || !localTime(seconds, local) ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) {
    return "time " + std::to_string(time);
  }
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds % 1000));
  return std::string(text) + fraction;
}

}  // namespace dedado::tools
