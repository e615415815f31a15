#include "ops/config_explain.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "host/host_runtime.h"
#include "lifecycle/config_file.h"
#include "lifecycle/config_lines.h"
#include "lifecycle/start.h"
#include "ops/driver_files.h"
#include "text/exit_codes.h"

namespace dedado::tools {

namespace {

std::string settingsText(const ConfigSettings& settings) {
  return std::string("alarms ") + (settings.alarmsOn != 0 ? "on" : "off") + ", RBE " +
         (settings.rbeOn != 0 ? "on" : "off") + ", RBE rate " + std::to_string(settings.rbeRate) +
         " tenths (" + std::to_string(settings.rbeRate / 10) +
         (settings.rbeRate % 10 != 0 ? "." + std::to_string(settings.rbeRate % 10) : "") + " s)";
}

std::vector<std::string> logTexts(std::size_t first) {
  std::vector<std::string> texts;
  for (const auto& line : standin::host::logSince(first)) texts.push_back(line.text);
  return texts;
}

// A kept line as the driver examined it, with what it concluded.
struct ExaminedLine {
  std::string kept;
  ConfigSettings before;
  ConfigSettings after;
  RbeRateOutcome rate = RbeRateOutcome::UNTOUCHED;  // what the driver concluded of the rate
  std::vector<std::string> log;                     // what the driver logged for it
};

class ExaminingSink final : public ConfigLineSink {
 public:
  explicit ExaminingSink(ConfigSettings start) : settings_(start) {}

  void onConfigLine(const char* line) override {
    ExaminedLine examined{.kept = line, .before = settings_, .after = {}, .rate = {}, .log = {}};
    examined.rate = examineConfigLine(settings_, line);
    examined.after = settings_;
    examined.log = logTexts(logMark_);
    logMark_ = standin::host::logCount();
    lines_.push_back(std::move(examined));
  }
  void startLog() { logMark_ = standin::host::logCount(); }
  [[nodiscard]] const std::vector<ExaminedLine>& lines() const { return lines_; }
  [[nodiscard]] const ConfigSettings& settings() const { return settings_; }

 private:
  ConfigSettings settings_;
  std::vector<ExaminedLine> lines_;
  std::size_t logMark_ = 0;
};

bool isLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Where the driver finds the "ON" of a line: after its first "=". npos when there is none.
std::size_t onPosition(const std::string& kept) {
  const std::size_t equals = kept.find('=');
  return equals == std::string::npos ? std::string::npos : kept.find("ON", equals);
}

// The word around the "ON" at `on`, when "ON" is only part of it.
std::optional<std::string> wordAround(const std::string& kept, std::size_t on) {
  std::size_t begin = on;
  while (begin > 0 && isLetter(kept[begin - 1])) --begin;
  std::size_t end = on + 2;
  while (end < kept.size() && isLetter(kept[end])) ++end;
  if (begin == on && end == on + 2) return std::nullopt;
  return kept.substr(begin, end - begin);
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void lowerCaseTraps(const std::string& kept, std::vector<std::string>& traps) {
  const std::string capitals = upper(kept);
  for (const std::string keyword : {"ALARM", "RBE"}) {
    const std::size_t at = capitals.find(keyword);
    if (at == std::string::npos || kept.find(keyword) != std::string::npos) continue;
    traps.push_back("\"" + kept.substr(at, keyword.size()) +
                    "\" is not read: the driver looks for the keyword in upper case, \"" + keyword +
                    "\"");
  }
}

void rateTraps(const ExaminedLine& line, const std::string& raw, std::vector<std::string>& traps) {
  const std::string tail = line.kept.substr(onPosition(line.kept));
  const bool digitAt3 =
      tail.size() > 3 && (std::isdigit(static_cast<unsigned char>(tail[3])) ||
                          ((tail[3] == '-' || tail[3] == '+') && tail.size() > 4 &&
                           std::isdigit(static_cast<unsigned char>(tail[4]))));
  const bool skippedDigit = tail.size() > 2 && std::isdigit(static_cast<unsigned char>(tail[2]));
  const bool blanksDropped = raw.find_first_of(" \t\r") != std::string::npos;
  if (!digitAt3) {
    std::string why =
        "RBE is switched on without a rate: the rate is read from the second "
        "character after \"ON\"";
    if (skippedDigit) {
      why += std::string(" (") + (blanksDropped ? "with the blanks dropped, " : "") + "the " +
             tail[2] + " of \"" + tail + "\" is the character skipped)";
    }
    why += ", and without one the rate held, " + std::to_string(line.before.rbeRate) +
           " tenths, is taken as seconds and multiplied by 10 again: ";
    why += line.rate == RbeRateOutcome::TOO_LARGE ? "too large, the rate is kept"
                                                  : std::to_string(line.after.rbeRate / 10) + " s";
    traps.push_back(why + ". Write the rate, as \"RBE=ON,30\"");
    return;
  }
  if (skippedDigit) {
    traps.push_back(std::string("the rate is read from the second character after \"ON\": in \"") +
                    tail + "\"" + (blanksDropped ? " (the blanks dropped)" : "") + " the " +
                    tail[2] + " is skipped, and " + std::to_string(line.after.rbeRate / 10) +
                    " s is read. Write \"RBE=ON,30\"");
  }
  if (line.rate == RbeRateOutcome::OUT_OF_RANGE) {
    traps.push_back("the rate is out of range (0 to 6553 s): the rate held is kept");
  }
}

std::vector<std::string> trapsOf(const ExaminedLine& line, const std::string& raw) {
  std::vector<std::string> traps;
  lowerCaseTraps(line.kept, traps);
  const std::size_t on = onPosition(line.kept);
  const bool hasAlarm = line.kept.find("ALARM") != std::string::npos;
  const bool hasRbe = line.kept.find("RBE") != std::string::npos;
  if (on != std::string::npos && (hasAlarm || hasRbe)) {
    if (const auto word = wordAround(line.kept, on)) {
      traps.push_back("the \"ON\" that switches " +
                      std::string(hasAlarm && hasRbe ? "alarms and RBE"
                                  : hasAlarm         ? "alarms"
                                                     : "RBE") +
                      " on is part of \"" + *word +
                      "\": any \"ON\" after the line's first \"=\" "
                      "counts");
    }
    if (hasAlarm && hasRbe) {
      traps.push_back(
          "both keywords on one line share its first \"=\" and the \"ON\" after it: this line "
          "switches both on");
    }
    if (hasRbe) rateTraps(line, raw, traps);
  }
  if (on == std::string::npos) {
    if (hasAlarm && line.before.alarmsOn != 0) {
      traps.push_back(
          "this does not switch alarms off: no line does, once one has switched "
          "them on");
    }
    if (hasRbe && line.before.rbeOn != 0) {
      traps.push_back("this does not switch RBE off: no line does, once one has switched it on");
    }
  }
  return traps;
}

std::string conclusion(const ExaminedLine& line) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (line.after.alarmsOn != line.before.alarmsOn) add("alarms on");
  if (line.before.alarmsOn != 0 && line.kept.find("ALARM") != std::string::npos &&
      onPosition(line.kept) != std::string::npos) {
    add("alarms on (already)");
  }
  if (line.after.rbeOn != line.before.rbeOn) add("RBE on");
  if (line.after.rbeRate != line.before.rbeRate) {
    add("RBE rate " + std::to_string(line.before.rbeRate) + " -> " +
        std::to_string(line.after.rbeRate) + " tenths (" + std::to_string(line.after.rbeRate / 10) +
        " s)");
  } else if (line.after.rbeOn != 0 && line.kept.find("RBE") != std::string::npos &&
             onPosition(line.kept) != std::string::npos) {
    add("RBE rate kept at " + std::to_string(line.after.rbeRate) + " tenths");
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace

std::size_t explainConfig(const std::string& name, std::span<const std::uint8_t> bytes,
                          std::uintmax_t fileSize, std::ostream& out) {
  const ConfigSettings start{.alarmsOn = 0, .rbeOn = 0, .rbeRate = DEFAULT_RBE_RATE};

  // The driver's own read of the file, cap and all: what it concludes and logs.
  auto state = std::make_unique<VpiState>();
  state->alarmsOn = start.alarmsOn;
  state->rbeOn = start.rbeOn;
  state->rbeRate = start.rbeRate;
  const std::size_t driverMark = standin::host::logCount();
  const BytesAsFile file(bytes);
  readConfigFile(*state, file);
  std::vector<std::string> driverLog = logTexts(driverMark);

  // The same bytes again, a line at a time, through the same splitter and examiner.
  const bool whole = fileSize <= CONFIG_FILE_MAX;
  const auto read = bytes.first(std::min<std::size_t>(bytes.size(), CONFIG_FILE_MAX));
  ConfigLineSplitter splitter;
  ExaminingSink sink(start);
  sink.startLog();
  splitter.feed(read, sink);
  if (whole) splitter.finish(sink);

  std::vector<std::string> raws;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= read.size(); ++i) {
    if (i == read.size() || read[i] == '\n') {
      if (i < read.size() || begin < read.size()) {
        raws.push_back(printable(read.subspan(begin, i - begin)));
      }
      begin = i + 1;
    }
  }

  out << name << ": " << fileSize << " bytes, " << raws.size()
      << (raws.size() == 1 ? " line" : " lines") << "; start-up sets " << settingsText(start)
      << "\n";
  std::size_t trapCount = 0;
  const auto& lines = sink.lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ExaminedLine& line = lines[i];
    const std::string& raw = i < raws.size() ? raws[i] : line.kept;
    if (line.kept.empty() && line.log.empty()) continue;
    out << "line " << i + 1 << ": \"" << raw << "\"";
    if (raw != line.kept) out << ", read as \"" << line.kept << "\"";
    out << "\n  -> " << conclusion(line) << "\n";
    for (const auto& logged : line.log) {
      out << "  driver log: " << logged << "\n";
      // Each logged line is accounted for here; what is left was logged for the file as a whole.
      const auto found = std::find(driverLog.begin(), driverLog.end(), logged);
      if (found != driverLog.end()) driverLog.erase(found);
    }
    for (const auto& trap : trapsOf(line, raw)) {
      out << "  TRAP: " << trap << "\n";
      ++trapCount;
    }
  }
  if (!whole) {
    const std::size_t cut = lines.size() + 1;
    out << "line " << cut << " and the rest: not read. The driver reads the first "
        << CONFIG_FILE_MAX << " bytes of the file, and line " << cut << " runs past them\n";
    ++trapCount;
  } else if (raws.size() > lines.size()) {
    out << "line " << raws.size() << ": \"" << raws.back()
        << "\": not read. A last line without a line feed counts only with 3 or more "
           "characters\n";
    ++trapCount;
  }
  for (const auto& logged : driverLog) out << "driver log: " << logged << "\n";

  const ConfigSettings concluded{
      .alarmsOn = state->alarmsOn, .rbeOn = state->rbeOn, .rbeRate = state->rbeRate};
  out << "The driver concludes: " << settingsText(concluded) << "\n";
  const ConfigSettings& lineByLine = sink.settings();
  if (lineByLine.alarmsOn != concluded.alarmsOn || lineByLine.rbeOn != concluded.rbeOn ||
      lineByLine.rbeRate != concluded.rbeRate) {
    out << "(the lines above, read one by one, give " << settingsText(lineByLine)
        << ": this tool's reading is at fault)\n";
  }
  out << (trapCount == 0 ? std::string("no traps")
                         : std::to_string(trapCount) + (trapCount == 1 ? " trap" : " traps"))
      << "\n";
  return trapCount;
}

int configExplain(const std::string& path, std::ostream& out, std::ostream& errors) {
  std::string error;
  const auto start = readFileStart(path, CONFIG_FILE_MAX + 1, error);
  if (!start) {
    errors << "dedado config explain: " << error
           << " (without a readable \"dedADO.int\" the driver runs with alarms and RBE off)\n";
    return EXIT_USAGE;
  }
  explainConfig(path, start->bytes, start->size, out);
  return out ? EXIT_PASSED : EXIT_USAGE;
}

}  // namespace dedado::tools
