#pragma once
// The text of the configuration file "dedADO.int", decoded on bytes alone (no file name, no
// file): start-up feeds it the file's bytes, the operator tools the same bytes.
//
// Lines end at a line feed. Of each line only the characters 0x21 to 0x7F are kept (blanks, tabs,
// carriage returns, other control characters and bytes above 0x7F are dropped), at most 135 of
// them; a last line without its line feed counts only when 3 or more characters remain of it.
// Each kept line is searched for "ALARM" and "RBE": with an "ON" after the line's first "=", the
// first switches alarms on; the second switches RBE on and reads the rate in seconds from the
// second character after that "ON" (the stored rate is in tenths of a second).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dedado {

inline constexpr std::size_t CONFIG_LINE_SIZE = 136;  // 135 kept characters and the NUL

// What the file sets; start-up puts its defaults in first (off, off, 3000 tenths).
struct ConfigSettings {
  std::uint8_t alarmsOn = 0;
  std::uint8_t rbeOn = 0;
  std::uint16_t rbeRate = 0;  // tenths of a second
};

// Receives the kept lines in order.
class ConfigLineSink {
 public:
  virtual void onConfigLine(const char* line) = 0;

 protected:
  ConfigLineSink() = default;
  ConfigLineSink(const ConfigLineSink&) = default;
  ConfigLineSink& operator=(const ConfigLineSink&) = default;
  ~ConfigLineSink() = default;
};

// Cuts bytes, fed in chunks of any size in turn, into kept lines. Characters beyond a line's
// 135th kept one are dropped, and a line says how many.
class ConfigLineSplitter {
 public:
  void feed(std::span<const std::uint8_t> bytes, ConfigLineSink& sink);
  // After the last chunk: the last line without its line feed, when it counts.
  void finish(ConfigLineSink& sink);

 private:
  void endLine(ConfigLineSink& sink);

  std::array<char, CONFIG_LINE_SIZE> line_{};
  std::size_t kept_ = 0;
  std::size_t dropped_ = 0;
};

// What a line did to the RBE rate: nothing (it switched no RBE on), set it, or kept the rate held
// because the number given was out of range, or because without a number the rate held, taken as
// seconds and multiplied again, would not fit.
enum class RbeRateOutcome : std::uint8_t { UNTOUCHED, SET, OUT_OF_RANGE, TOO_LARGE };

// Applies one kept line to the settings, logging what it switches on; says what became of the
// rate, so that a reader of the file (the operator tools) need not read the log for it.
RbeRateOutcome examineConfigLine(ConfigSettings& settings, const char* line);

// The sink that applies every line to the settings.
class ConfigExaminer final : public ConfigLineSink {
 public:
  explicit ConfigExaminer(ConfigSettings& settings) : settings_(&settings) {}
  void onConfigLine(const char* line) override { examineConfigLine(*settings_, line); }

 private:
  ConfigSettings* settings_;
};

}  // namespace dedado
