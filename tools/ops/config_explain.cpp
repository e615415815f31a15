/*
 * Explains a configuration file by reading the same bytes twice. The first read goes through
 * readConfigFile on a fresh VpiState, and its result and log are taken as the driver's. The second
 * goes line by line through ConfigLineSplitter into ExaminingSink, which runs examineConfigLine on
 * each kept line and records the settings before and after it along with what it logged. The
 * examined lines are then paired with the file's raw lines, split at line feeds, and each is
 * printed as written and as kept, with its conclusion and the traps trapsOf finds. Lines past the
 * cap are listed as unread, log entries that no single line accounts for are printed as file-wide,
 * and the two readings' final settings are compared.
 */
#include "ops/config_explain.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "host/host_runtime.h"
#include "host/input_file.h"
#include "lifecycle/config_file.h"
#include "lifecycle/config_lines.h"
#include "lifecycle/start.h"
#include "ops/driver_files.h"
#include "text/exit_codes.h"

namespace dedado::tools {

namespace {

// The rate is held in tenths of a second and shown both ways: 305 gives "305 tenths (30.5 s)",
// while 300 gives "300 tenths (30 s)" with no fractional part.
std::string settingsText(const ConfigSettings& settings) {
  return std::string("alarms ") + (settings.alarmsOn != 0 ? "on" : "off") + ", RBE " +
         (settings.rbeOn != 0 ? "on" : "off") + ", RBE rate " + std::to_string(settings.rbeRate) +
         " tenths (" + std::to_string(settings.rbeRate / 10) +
         (settings.rbeRate % 10 != 0 ? "." + std::to_string(settings.rbeRate % 10) : "") + " s)";
}

// Gives the texts of every host log entry from index first onward; callers pass a count taken
// before an action, so the result is what that action logged.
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

// Receives each kept line from the splitter and examines it against settings carried from line to
// line, so each line sees what every earlier line left. startLog must be called before the first
// line; otherwise that line's log also holds whatever was logged before it, such as the driver's
// own read of the file.
class ExaminingSink final : public ConfigLineSink {
 public:
  explicit ExaminingSink(ConfigSettings start) : settings_(start) {}

  void onConfigLine(const char* line) override {
    // before is copied first; examineConfigLine is then handed settings_ itself, and whatever it
    // leaves there becomes after and the starting point of the next line.
    ExaminedLine examined{.kept = line, .before = settings_, .after = {}, .rate = {}, .log = {}};
    examined.rate = examineConfigLine(settings_, line);
    examined.after = settings_;
    examined.log = logTexts(logMark_);
    // The mark moves to the current count, so the next line's log holds only its own entries.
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
  // In "RBE=ON,30" the "=" is at 3 and the search from there finds "ON" at 4; "RBE,ON" has no "="
  // and gives npos even though it holds "ON".
  const std::size_t equals = kept.find('=');
  return equals == std::string::npos ? std::string::npos : kept.find("ON", equals);
}

// The word around the "ON" at `on`, when "ON" is only part of it.
std::optional<std::string> wordAround(const std::string& kept, std::size_t on) {
  // Widens over letters on both sides. In "ALARM=MONITOR" the "ON" at 7 widens to positions 6
  // through 12, giving "MONITOR"; in "RBE=ON,30" nothing widens and the result is empty.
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
  // upper keeps the length, so an index found in capitals is the same index in kept, and the
  // quoted substring is the spelling the person wrote.
  const std::string capitals = upper(kept);
  for (const std::string keyword : {"ALARM", "RBE"}) {
    const std::size_t at = capitals.find(keyword);
    // Makes a trap only when the keyword appears in some case but never in upper case: "rbe=on" is
    // flagged, while "RBE=ON rbe" is not, because its upper-case "RBE" is read.
    if (at == std::string::npos || kept.find(keyword) != std::string::npos) continue;
    traps.push_back("\"" + kept.substr(at, keyword.size()) +
                    "\" is not read: the driver looks for the keyword in upper case, \"" + keyword +
                    "\"");
  }
}

// Called only when onPosition found an "ON", so tail starts at it; the checks below look at
// tail[2] and tail[3], the characters two and three past the "O".
void rateTraps(const ExaminedLine& line, const std::string& raw, std::vector<std::string>& traps) {
  const std::string tail = line.kept.substr(onPosition(line.kept));
  // True when a digit, or a sign followed by a digit, stands three past the "O": "ON,30" has "3"
  // there and "ON,-5" has "-" then "5", while "ON" and "ON,X" have neither.
  const bool digitAt3 =
      tail.size() > 3 && (std::isdigit(static_cast<unsigned char>(tail[3])) ||
                          ((tail[3] == '-' || tail[3] == '+') && tail.size() > 4 &&
                           std::isdigit(static_cast<unsigned char>(tail[4]))));
  // A digit right after "ON" is passed over: "ON30" sets both digitAt3 (the "0") and skippedDigit
  // (the "3"), so 0 s is read rather than 30.
  const bool skippedDigit = tail.size() > 2 && std::isdigit(static_cast<unsigned char>(tail[2]));
  // Blanks in the raw line but not in tail mean they were dropped before examination; "ON 30"
  // reaches the examiner as "ON30" and falls into the skipped-digit case.
  const bool blanksDropped = raw.find_first_of(" \t\r") != std::string::npos;
  if (!digitAt3) {
    std::string why =
        "RBE is switched on without a rate: the rate is read from the second "
        "character after \"ON\"";
    if (skippedDigit) {
      why += std::string(" (") + (blanksDropped ? "with the blanks dropped, " : "") + "the " +
             tail[2] + " of \"" + tail + "\" is the character skipped)";
    }
    // With 300 tenths held and no rate read, the message quotes 300 tenths taken as seconds and
    // multiplied by ten, then gives after.rbeRate/10 as the seconds concluded, unless the examiner
    // reported TOO_LARGE and the rate was kept.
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

// The raw line without its leading blanks: what a person reads first.
std::string leading(const std::string& raw) {
  // Strips only spaces and tabs; other control characters stay, so a line that begins with a
  // carriage return matches no mark.
  std::size_t at = 0;
  while (at < raw.size() && (raw[at] == ' ' || raw[at] == '\t')) ++at;
  return raw.substr(at);
}

// The mark a person takes for a comment at the start of a line ("#", ";", "//", "--", "'",
// "REM"), or nothing. The driver knows no comments: it searches every line.
std::optional<std::string> commentMark(const std::string& raw) {
  const std::string text = leading(raw);
  for (const std::string mark : {"#", ";", "//", "--", "'", "!"}) {
    if (text.starts_with(mark)) return mark;
  }
  // "REM" counts only as a whole word: "rem note" and "REM" match, and the mark is returned in the
  // person's own case, while "REMARK" does not match.
  if (upper(text.substr(0, 4)) == "REM " || upper(text) == "REM") return text.substr(0, 3);
  return std::nullopt;
}

// The longer word a keyword is part of ("NOALARM", "ALARMS"), when it is.
std::optional<std::string> wordHolding(const std::string& kept, const std::string& keyword) {
  // Widens only the first occurrence: "NOALARM=ON" gives "NOALARM", "ALARMS" gives "ALARMS", and
  // "ALARM=ON" gives nothing.
  const std::size_t at = kept.find(keyword);
  if (at == std::string::npos) return std::nullopt;
  std::size_t begin = at;
  while (begin > 0 && isLetter(kept[begin - 1])) --begin;
  std::size_t end = at + keyword.size();
  while (end < kept.size() && isLetter(kept[end])) ++end;
  if (begin == at && end == at + keyword.size()) return std::nullopt;
  return kept.substr(begin, end - begin);
}

// Traps of a line that a person reads as a setting the driver does not take, or takes otherwise:
// a would-be comment that still switches something, a keyword inside a longer word, a line
// without "=" (or with another separator) that does nothing.
void readingTraps(const ExaminedLine& line, const std::string& raw, bool acts,
                  std::vector<std::string>& traps) {
  // switched phrases what the line did, for the traps below. A line that acts but changes nothing,
  // as when alarms are already on, is said to "still count", and a change of rate alone is also
  // phrased as switching RBE on.
  std::string switched;
  if (line.after.alarmsOn != line.before.alarmsOn) switched = "switches alarms on";
  if (line.after.rbeOn != line.before.rbeOn || line.after.rbeRate != line.before.rbeRate) {
    switched += std::string(switched.empty() ? "" : " and ") + "switches RBE on";
  }
  if (switched.empty() && acts) switched = "still counts";
  // Only lines that act are flagged as would-be comments; a commented line with no "ON" after its
  // "=" changes nothing and needs no warning.
  if (const auto mark = commentMark(raw); mark && acts) {
    traps.push_back("the line looks like a comment (\"" + *mark +
                    "\"), but the driver has no comments: it searches every line, and this one " +
                    switched + ". Remove the line to leave it out");
  }
  if (acts) {
    for (const std::string keyword : {"ALARM", "RBE"}) {
      if (const auto word = wordHolding(line.kept, keyword)) {
        traps.push_back("\"" + keyword + "\" is part of \"" + *word +
                        "\": the driver finds the keyword anywhere in the line, so this line " +
                        switched);
      }
    }
  }
  const bool hasKeyword =
      line.kept.find("ALARM") != std::string::npos || line.kept.find("RBE") != std::string::npos;
  // The separator check runs only for a line with a keyword and no "=" at all; lines that do have
  // "=" are covered by the traps above and in trapsOf.
  if (!hasKeyword || line.kept.find('=') != std::string::npos) return;
  // Without "=" nothing switches. The character right after the keyword tells the separator a
  // person meant ("RBE:ON,30").
  const std::size_t keywordAt = std::min(line.kept.find("ALARM"), line.kept.find("RBE"));
  // "RBE:ON,30" gives keywordAt 0 and after 3; next is ':', so the suggestion rebuilds the line as
  // "RBE" + "=" + "ON,30". "ALARM ON" has a blank there, which is not punctuation, and gets the
  // general message instead.
  const std::size_t after = keywordAt + (line.kept.compare(keywordAt, 3, "RBE") == 0 ? 3 : 5);
  const char next = after < line.kept.size() ? line.kept[after] : '\0';
  if (next != '\0' && std::ispunct(static_cast<unsigned char>(next)) != 0) {
    traps.push_back(
        std::string("the driver reads only \"=\" between the keyword and \"ON\": the \"") + next +
        "\" is no separator to it, and this line does nothing. Write \"" +
        line.kept.substr(keywordAt, after - keywordAt) + "=" + line.kept.substr(after + 1) + "\"");
  } else {
    traps.push_back(
        "this line has no \"=\": the driver switches only on an \"ON\" after the line's first "
        "\"=\", so this line does nothing");
  }
}

// Collects every trap of one examined line; raw is the line as printed, with bytes escaped by
// printable, and line.kept is what the examiner saw.
std::vector<std::string> trapsOf(const ExaminedLine& line, const std::string& raw) {
  std::vector<std::string> traps;
  // A would-be comment that mentions a keyword in lower case means no setting.
  if (!commentMark(raw)) lowerCaseTraps(line.kept, traps);
  const std::size_t on = onPosition(line.kept);
  const bool hasAlarm = line.kept.find("ALARM") != std::string::npos;
  const bool hasRbe = line.kept.find("RBE") != std::string::npos;
  // acts is true when the line has an "ON" after its first "=" and holds either keyword; the same
  // test gates the ON-related traps below.
  readingTraps(line, raw, on != std::string::npos && (hasAlarm || hasRbe), traps);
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
    // rateTraps needs an "ON" to be found, and this block guarantees one.
    if (hasRbe) rateTraps(line, raw, traps);
  }
  // When a line has "=" but no "ON" after it, and an earlier line already switched the setting on,
  // the trap says the setting stays on.
  if (on == std::string::npos && line.kept.find('=') != std::string::npos) {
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

// Describes what the line changed by comparing before with after: a rate going from 300 to 450
// tenths reads "RBE rate 300 -> 450 tenths (45 s)", and a line that matched nothing reads
// "nothing".
std::string conclusion(const ExaminedLine& line) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (line.after.alarmsOn != line.before.alarmsOn) add("alarms on");
  // before.alarmsOn is already set here, so this never repeats the "alarms on" added just above
  // for the same line.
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
  // Both readings start from the same settings: alarms and RBE off, and the rate at
  // DEFAULT_RBE_RATE.
  const ConfigSettings start{.alarmsOn = 0, .rbeOn = 0, .rbeRate = DEFAULT_RBE_RATE};

  // The driver's own read of the file, cap and all: what it concludes and logs.
  auto state = std::make_unique<VpiState>();
  // The driver's reading gets its own VpiState with the start settings copied in, so its
  // conclusion can be compared with the sink's at the end.
  state->alarmsOn = start.alarmsOn;
  state->rbeOn = start.rbeOn;
  state->rbeRate = start.rbeRate;
  // The log count taken before the driver's read bounds what readConfigFile logged; driverLog is
  // later pruned of the entries that the line-by-line pass accounts for.
  const std::size_t driverMark = standin::host::logCount();
  const BytesAsFile file(bytes);
  readConfigFile(*state, file);
  std::vector<std::string> driverLog = logTexts(driverMark);

  // The same bytes again, a line at a time, through the same splitter and examiner.
  const bool whole = fileSize <= CONFIG_FILE_MAX;
  // The line-by-line pass sees at most CONFIG_FILE_MAX bytes. finish is called only when the whole
  // file fits, so a line cut at the cap is not handed to the sink.
  const auto read = bytes.first(std::min<std::size_t>(bytes.size(), CONFIG_FILE_MAX));
  ConfigLineSplitter splitter;
  ExaminingSink sink(start);
  // Calling startLog here, after readConfigFile has logged, keeps the driver's entries out of the
  // first line's log.
  sink.startLog();
  splitter.feed(read, sink);
  if (whole) splitter.finish(sink);

  // Every line of the bytes given (the whole file, when it was read whole), as a person sees them.
  std::vector<std::span<const std::uint8_t>> rawBytes;
  // Splits at line feeds only, so a carriage return stays in the raw line and shows as \x0D. The
  // final piece is kept only when it is non-empty: "A\nB\n" and "A\nB" both give two lines, and an
  // empty file gives none.
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n') {
      if (i < bytes.size() || begin < bytes.size()) {
        rawBytes.push_back(bytes.subspan(begin, i - begin));
      }
      begin = i + 1;
    }
  }
  std::vector<std::string> raws;
  for (const auto& raw : rawBytes) raws.push_back(printable(raw));
  // When fewer bytes were given than the file holds, the line count is a lower bound and is
  // printed with "or more".
  const bool allGiven = bytes.size() >= fileSize;
  const auto& lines = sink.lines();

  out << name << ": " << fileSize << " bytes, " << raws.size() << (allGiven ? "" : " or more")
      << (raws.size() == 1 ? " line" : " lines") << " in the file, " << lines.size()
      << " read by the driver; start-up sets " << settingsText(start) << "\n";
  std::size_t trapCount = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ExaminedLine& line = lines[i];
    // Raw line i is paired with examined line i, one kept line per line feed; when there is no raw
    // line at that index, the kept text is printed in its place.
    const std::string& raw = i < raws.size() ? raws[i] : line.kept;
    // Blank lines that logged nothing are skipped, but the numbering still counts them, so the
    // printed numbers match the file.
    if (line.kept.empty() && line.log.empty()) continue;
    out << "line " << i + 1 << ": \"" << raw << "\"";
    if (raw != line.kept) out << ", read as \"" << line.kept << "\"";
    out << "\n  -> " << conclusion(line) << "\n";
    for (const auto& logged : line.log) {
      out << "  driver log: " << logged << "\n";
      // Each logged line is accounted for here; what is left was logged for the file as a whole.
      const auto found = std::find(driverLog.begin(), driverLog.end(), logged);
      // Removes one copy per match, so an entry logged for two lines is removed twice; whatever
      // remains was logged for no single line and is printed after the lines.
      if (found != driverLog.end()) driverLog.erase(found);
    }
    for (const auto& trap : trapsOf(line, raw)) {
      out << "  TRAP: " << trap << "\n";
      ++trapCount;
    }
  }
  if (!whole) {
    // The first line not handed to the sink is numbered one past the examined lines; it is the
    // line that runs over the cap.
    const std::size_t cut = lines.size() + 1;
    out << "line " << cut << " and the rest: not read. The driver reads the first "
        << CONFIG_FILE_MAX << " bytes of the file, and line " << cut << " runs past them\n";
    ++trapCount;
  } else if (raws.size() > lines.size()) {
    std::size_t left = 0;
    // Counts the bytes from 0x21 to 0x7F in the last line, the same range the unread listing below
    // keeps, so blanks, carriage returns and other control bytes are left out.
    for (const std::uint8_t c : rawBytes.back()) left += c >= 0x21 && c <= 0x7F ? 1 : 0;
    out << "line " << raws.size() << ": \"" << raws.back()
        << "\": not read. A last line without a line feed counts only with 3 or more "
           "characters; "
        << left << (left == 1 ? " character is" : " characters are")
        << " left of it once blanks, carriage returns and other control characters are "
           "dropped\n";
    ++trapCount;
  }
  // Each line not read, by its number: a setting there is lost. Lines that hold nothing a person
  // would read are counted, and past the first 100 only those naming a keyword are shown.
  constexpr std::size_t SHOWN_UNREAD = 100;
  std::size_t shown = 0;
  std::size_t notShown = 0;
  // Runs only when the file was cut; for a whole file, the one unread line, if any, was reported
  // just above.
  for (std::size_t i = lines.size(); i < raws.size() && !whole; ++i) {
    std::string kept;
    for (const std::uint8_t c : rawBytes[i]) {
      if (c >= 0x21 && c <= 0x7F) kept += static_cast<char>(c);
    }
    const bool keyword = upper(kept).find("ALARM") != std::string::npos ||
                         upper(kept).find("RBE") != std::string::npos;
    // Lines with nothing visible are always only counted. After 100 lines have been shown, only
    // lines naming ALARM or RBE in any case are still printed, so a long tail of plain lines ends
    // as one count.
    if (kept.empty() || (shown >= SHOWN_UNREAD && !keyword)) {
      ++notShown;
      continue;
    }
    out << "  not read: line " << i + 1 << ": \"" << raws[i] << "\""
        << (keyword ? ": what it says is lost" : "") << "\n";
    ++shown;
  }
  if (notShown != 0) {
    out << "  not read: " << notShown << " more " << (notShown == 1 ? "line" : "lines")
        << " without a keyword\n";
  }
  for (const auto& logged : driverLog) out << "driver log: " << logged << "\n";

  const ConfigSettings concluded{
      .alarmsOn = state->alarmsOn, .rbeOn = state->rbeOn, .rbeRate = state->rbeRate};
  out << "The driver concludes: " << settingsText(concluded) << "\n";
  // The sink's settings are the line-by-line result; a difference from the driver's own conclusion
  // is reported as a fault of this tool's reading, not of the file.
  const ConfigSettings& lineByLine = sink.settings();
  if (lineByLine.alarmsOn != concluded.alarmsOn || lineByLine.rbeOn != concluded.rbeOn ||
      lineByLine.rbeRate != concluded.rbeRate) {
    out << "(the lines above, read one by one, give " << settingsText(lineByLine)
        << ": this tool's reading is at fault)\n";
  }
  out << (trapCount == 0 ? std::string("no traps")
                         : std::to_string(trapCount) + (trapCount == 1 ? " trap" : " traps"))
      << "\n";
  // The count includes one trap for an unread tail or an unread last line, alongside every
  // per-line trap.
  return trapCount;
}

int configExplain(const std::string& path, std::ostream& out, std::ostream& errors) {
  std::string error;
  // The whole file (up to the command's cap), so that every line the driver does not read can be
  // named; the driver's own read is given the same bytes and stops at its cap.
  const auto start = readFileStart(path, static_cast<std::size_t>(INPUT_FILE_CAP), error);
  if (!start) {
    errors << "dedado config explain: " << error
           << " (without a readable \"dedADO.int\" the driver runs with alarms and RBE off)\n";
    return EXIT_USAGE;
  }
  explainConfig(path, start->bytes, start->size, out);
  // Traps do not change the exit code: the command passes whenever the explanation was written,
  // and gives EXIT_USAGE only when the output stream failed.
  return out ? EXIT_PASSED : EXIT_USAGE;
}

}  // namespace dedado::tools
