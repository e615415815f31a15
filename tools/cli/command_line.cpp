/*
 * Builds the dedado command line with CLI11, binding each subcommand's options to locals or to
 * CommandLine fields. Numeric options are kept as text: they are checked by the strict parsers,
 * acting as CLI11 validators, and parsed again afterwards to fill the result. Before CLI11 parses,
 * unknownWord walks argv through the subcommand tree, so a misspelled subcommand or a misplaced
 * option is named instead of being reported as a missing subcommand. A parse error, --help or
 * --version ends in app.exit, and any nonzero code from it becomes EXIT_USAGE. Otherwise the
 * innermost parsed subcommand chooses the Command and the fields it fills, and versionText loads
 * the driver module to report its banner version.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <charconv>
#include <cmath>

#include "cli/build_info.h"
#include "host/host_model.h"
#include "host/module_loader.h"

namespace dedado::tools {

namespace {

// The longest run --seconds accepts: 30 days.
constexpr double MAX_SECONDS = 30.0 * 24 * 3600;

// Wraps a check in a CLI11 validator: the check returns an empty string to accept the text and
// otherwise the message to print. Callers pass an empty name, so the help shows no validator name.
CLI::Validator strictly(std::function<std::string(const std::string&)> check, const char* name) {
  return CLI::Validator([check = std::move(check)](std::string& text) { return check(text); },
                        name);
}

// An existing file, without a name of its own in the help (the option's type name says it).
CLI::Validator existingFile() {
  CLI::Validator validator = CLI::ExistingFile;
  validator.description("");
  return validator;
}

// The version the driver's banner states: the digits and dots after "Version ".
std::string bannerVersion(const std::string& banner) {
  static constexpr std::string_view WORD = "Version ";
  // Tries each "Version " in turn, restarting one character past the last match so the search
  // always advances, and skips those not followed by a digit. For example, "Version x, Version 7.2
  // beta" gives "7.2", and no match gives an empty string.
  for (auto at = banner.find(WORD); at != std::string::npos; at = banner.find(WORD, at + 1)) {
    std::size_t end = at + WORD.size();
    if (end >= banner.size() || std::isdigit(static_cast<unsigned char>(banner[end])) == 0) {
      continue;
    }
    // Takes the longest run of digits and dots, so a trailing dot is kept: "Version 3." gives
    // "3.".
    while (end < banner.size() &&
           (std::isdigit(static_cast<unsigned char>(banner[end])) != 0 || banner[end] == '.')) {
      ++end;
    }
    return banner.substr(at + WORD.size(), end - at - WORD.size());
  }
  return {};
}

// The word of a command line that names no subcommand or option of the level it is at ("dedado
// runn", "dedado --bogus", "dedado msd dumpp"), where the parser would say only that a
// subcommand is required. Subcommands without subcommands of their own name their mistakes.
std::optional<std::string> unknownWord(CLI::App& app, int argc, const char* const* argv) {
  // Walks argv down the subcommand tree from the top, building the command path ("dedado msd")
  // that the messages begin with.
  CLI::App* level = &app;
  std::string path = "dedado";
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const auto known = level->get_subcommands([](const CLI::App*) { return true; });
    // Stops at a level with no subcommands, whose own parser names its mistakes, and at --help, -h
    // or --version, which the parser handles at any level.
    if (known.empty() || word == "--help" || word == "-h" || word == "--version") {
      return std::nullopt;
    }
    std::string names;
    for (const CLI::App* sub : known) names += (names.empty() ? "" : ", ") + sub->get_name();
    // At a level that still needs a subcommand, any word starting with '-' is refused, so no
    // option is accepted before the subcommand that owns it.
    if (word.starts_with("-")) {
      return path + ": unknown option " + word + " (" + path + " takes a subcommand: " + names +
             ")";
    }
    CLI::App* next = nullptr;
    for (CLI::App* sub : known) {
      if (sub->get_name() == word) next = sub;
    }
    // For "dedado msd dumpp" the path is "dedado msd" and the message lists msd's subcommands
    // dump, diff and check.
    if (next == nullptr) {
      return path + ": unknown subcommand '" + word + "' (the subcommands: " + names + ")";
    }
    level = next;
    path += " " + word;
  }
  // Every word matched a subcommand but the last level may still want one (as in "dedado msd");
  // the parser's own missing-subcommand message covers that.
  return std::nullopt;
}

}  // namespace

std::optional<double> parseSeconds(const std::string& text, std::string& why) {
  double value = 0;
  const char* end = text.data() + text.size();
  // The fixed format accepts no exponent, so "1e3" stops early and is refused. from_chars takes no
  // leading '+' or whitespace, and a value too large to represent sets an error and is refused
  // here as not a number.
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || error != std::errc{} || stop != end) {
    why = "'" + text + "' is not a number of seconds (such as 30 or 2.5)";
    return std::nullopt;
  }
  // from_chars also reads "inf" and "nan" completely, so they pass the first check and are caught
  // here.
  if (!std::isfinite(value)) {
    why = "'" + text + "' is not a finite number of seconds";
    return std::nullopt;
  }
  // A leading '-' parses, so negatives and zero fail here: "0" and "-1" are out of range while
  // "2.5" passes. The upper limit in the message is MAX_SECONDS.
  if (value <= 0 || value > MAX_SECONDS) {
    why = "'" + text + "' seconds is out of range: more than 0, at most 2592000 (30 days)";
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint32_t> parseWhole(const std::string& text, std::uint32_t low,
                                        std::uint32_t high, std::string& why) {
  // Read as 64 bits so a number above the 32-bit range still reaches the range message instead of
  // a parse failure; a minus sign is not accepted for an unsigned target and falls under "not a
  // whole number".
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || error == std::errc::invalid_argument || stop != end) {
    why = "'" + text + "' is not a whole number";
    return std::nullopt;
  }
  // A number too long even for 64 bits reports result_out_of_range with every digit consumed, so
  // it gets the range message too: parseWhole("0", 1, 256) and parseWhole("99999999999999999999",
  // 1, 256) both say "out of range: 1 to 256".
  if (error == std::errc::result_out_of_range || value < low || value > high) {
    why = "'" + text + "' is out of range: " + std::to_string(low) + " to " + std::to_string(high);
    return std::nullopt;
  }
  // Here value is at most high, so it fits in 32 bits.
  return static_cast<std::uint32_t>(value);
}

std::string versionText(const std::string& modulePath) {
  // This first line is always present. The module lines follow only if the module loads and
  // answers VPI_INFO, and each failure line ends without a newline.
  std::string text = std::string("dedado ") + buildVersion() + " (" + buildType() + " build of " +
                     buildCommit() + ")\n";
  const Module module(modulePath);
  if (!module.loaded())
    return text + "module " + modulePath + ": cannot be loaded: " + module.error();
  // Zero-initialised, so a title or banner the driver leaves unset is a null pointer; the lines
  // below print that as "?" or as a banner without a version.
  DriverInfo info{};
  HostModel host = HostModel::of(module);
  if (host.call(VPI_INFO, &info) != VPI_DONE)
    return text + "module " + modulePath + ": no driver information";
  text += "module " + modulePath + ": " + (info.title != nullptr ? info.title : "?") + ", ";
  const std::string version = bannerVersion(info.banner != nullptr ? info.banner : "");
  return text + (version.empty() ? "no version in its banner" : "version " + version);
}

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& errors) {
  CommandLine line;
  // Defaults for info and run; the options bound to these fields overwrite them only when given.
  line.modulePath = DEDADO_DEFAULT_MODULE;
  line.run.modulePath = DEDADO_DEFAULT_MODULE;
  line.run.plantPath = DEDADO_DEFAULT_PLANT;

  CLI::App app{
      "dedado: runs the dedado driver module as a SCADA host does, against a simulated "
      "Network 3000 plant, and inspects it.",
      "dedado"};
  // Exactly one subcommand is required here; the nested msd, config and plant levels each require
  // one of their own in the same way.
  app.require_subcommand(1);
  // The exit codes every subcommand keeps to (text/exit_codes.h); each subcommand's help says what
  // each means for it.
  app.footer("Exit codes: " + std::to_string(EXIT_PASSED) + " done, nothing wrong; " +
             std::to_string(EXIT_FAILED) +
             " a check found something, an expectation failed, or the run could not be made; " +
             std::to_string(EXIT_USAGE) +
             " a usage error or an input the command cannot use (a plant file it refuses, a file "
             "it cannot read, an output it cannot write); " +
             std::to_string(EXIT_UNDECIDED) +
             " no expectation failed but one is not decided (the run ended first); " +
             "128 + the signal: ended by a signal (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP; 141 the "
             "output closed).");
  // At --version CLI11 ends parsing by throwing; app.exit below prints versionText's result and
  // gives 0. The module is therefore loaded only when the flag is given.
  app.set_version_flag(
      "--version", [] { return versionText(DEDADO_DEFAULT_MODULE); },
      "Print the command's and the module's versions and exit");

  auto* info = app.add_subcommand("info",
                                  "Load the driver module as a host does and print its "
                                  "driver information");
  info->footer("Exit codes: 0 printed; 1 the module cannot be loaded or gives no information.");
  info->add_option("--module", line.modulePath, "The driver module (default: the one built)")
      ->check(existingFile())
      ->type_name("PATH");

  auto* run = app.add_subcommand(
      "run", "Run the driver module against a simulated plant as a SCADA host does, and judge it");
  run->footer(
      "The host starts the module, compiles every gate, reads the gates at the scan rate and "
      "plays the plant's scenario; the run prints a timeline of what happened, a summary and a "
      "verdict on the plant's [[expect]] entries. On a terminal the run is shown live, a table "
      "redrawn in place (--view lines for the timeline's lines; NO_COLOR for no colour); "
      "--format json or csv is for scripts.\n"
      "Exit codes: 0 every expectation holds; 1 one does not (each is named), or the run could "
      "not be made; 3 none fails but one is not decided (the run ended before its window closed "
      "or its write was played); 2 a usage error, a plant file it refuses or a working directory "
      "the driver's "
      "files cannot be written in; 128 + the signal: ended by Ctrl-C (130), SIGTERM (143) or "
      "SIGHUP (129) after the summary, or by a closed output (141).");
  // These options are kept as text: the validators check the text as given, and the values are
  // parsed again after parsing, further down.
  std::string seconds;
  std::string scanMs;
  std::string directory;
  std::string logPath;
  std::string reportPath;
  std::string view = "auto";
  std::string format = "text";
  run->add_option("--module", line.run.modulePath, "The driver module (default: the one built)")
      ->check(existingFile())
      ->type_name("PATH");
  run->add_option("--plant", line.run.plantPath,
                  "The plant file (default: the demo plant, examples/demo-plant.toml)")
      ->check(existingFile())
      ->type_name("FILE");
  // Kept so that --fresh can require it.
  auto* dirOption = run->add_option("--dir", directory,
                                    "Work in DIR and keep it: the driver's files of earlier runs "
                                    "there are used (default: a "
                                    "fresh directory of the run's own, removed at its end)")
                        ->type_name("DIR");
  run->add_flag("--fresh", line.run.fresh,
                "With --dir: remove the driver's files (dedADO.int, QelMSD.dat and its temporary "
                "files) from DIR first")
      ->needs(dirOption);
  // The validator runs the same strict parser that reads the value later and returns its message,
  // so a bad --seconds ends the parse with that message.
  run->add_option("--seconds", seconds,
                  "How long to run, in seconds of plant time, also within a scan (default: the "
                  "scenario and its expectations, and 10 s more)")
      ->check(strictly(
          [](const std::string& text) {
            std::string why;
            return parseSeconds(text, why) ? std::string{} : why;
          },
          ""))
      ->type_name("SECONDS");
  // The range 1 to 3600000 is repeated where the value is read later; both must change together,
  // because the read there dereferences the result without a check.
  run->add_option("--scan-ms", scanMs,
                  "The host's scan period in milliseconds, 1 to 3600000 (default: 1000)")
      ->check(strictly(
          [](const std::string& text) {
            std::string why;
            return parseWhole(text, 1, 3'600'000, why) ? std::string{} : why;
          },
          ""))
      ->type_name("MS");
  std::vector<std::string> writes;
  // Each --write takes one value and may be repeated; allow_extra_args(false) keeps a following
  // word from being taken as another write.
  run->add_option("--write", writes,
                  "Add a write to the scenario: GATE=VALUE, or GATE=VALUE@SECONDS to play it at "
                  "that time in seconds (default: 1, when the host has started the driver and "
                  "compiled the gates); the gate by id or "
                  "name; repeatable")
      ->check(strictly(
          [](const std::string& text) {
            std::string why;
            return parseAdHocWrite(text, why) ? std::string{} : why;
          },
          ""))
      ->type_name("GATE=VALUE[@S]")
      ->allow_extra_args(false);
  run->add_flag("--until-decided", line.run.untilDecided,
                "End the run after the scan at which every expectation is decided (held or "
                "failed), instead of at its run length");
  run->add_flag("--virtual", line.run.virtualTime,
                "Run on the test clock: the same run in no real time");
  run->add_flag("--trace", line.run.trace, "Show the driver's detail log lines too");
  run->add_option("--log", logPath,
                  "Write every line to FILE as well, unfolded: the driver's log lines as it wrote "
                  "them, every value and every message sent and received in hex")
      ->type_name("FILE");
  run->add_option("--report", reportPath,
                  "Write the run as one page to FILE (HTML, self-contained: it opens from disk "
                  "and prints): each gate's trend with its alarms, RBE values, writes, refusals "
                  "and failing reads, each RTU's failing times, the summary, the timeline and the "
                  "verdict")
      ->type_name("FILE.html");
  run->add_option("--view", view,
                  "live: a table of the gates, the RTUs and the latest events, redrawn in place; "
                  "lines: the timeline line by line; auto (default): live on a terminal")
      ->check(CLI::IsMember({"auto", "live", "lines"}))
      ->type_name("VIEW");
  run->add_option("--format", format,
                  "text (default): for people; json: the run, each event and the summary as JSON "
                  "lines; csv: the gate table at the end")
      ->check(CLI::IsMember({"text", "json", "csv"}))
      ->type_name("FORMAT");

  auto* make = app.add_subcommand(
      "make-plant",
      "Write a plant file of many RTUs and gates, for trying the main job at scale "
      "(default: 256 RTUs of 128 signals, the driver's 32768 gates)");
  make->footer("Exit codes: 0 written; 2 a usage error or a file that cannot be written.");
  // Defaults are kept as text so the read later always has a number to parse, even when the option
  // is absent.
  std::string rtus = "256";
  std::string signals = "128";
  std::string output;
  make->add_option("--rtus", rtus, "How many RTUs, 1 to 256")
      ->check(strictly(
          [](const std::string& text) {
            std::string why;
            return parseWhole(text, 1, 256, why) ? std::string{} : why;
          },
          ""))
      ->type_name("N");
  make->add_option("--signals", signals, "Signals (and gates) per RTU, 1 to 999")
      ->check(strictly(
          [](const std::string& text) {
            std::string why;
            return parseWhole(text, 1, 999, why) ? std::string{} : why;
          },
          ""))
      ->type_name("N");
  make->add_option("--output,-o", output, "The file to write (default: standard output)")
      ->type_name("FILE");

  auto* msd = app.add_subcommand("msd", "Inspect an MSD database file, QelMSD.dat");
  msd->require_subcommand(1);
  const char* msdFooter =
      "The file is decoded with the driver's own decoder, as start-up loads it.\n";
  std::string msdFile;
  std::string msdFormat = "text";
  auto* dump = msd->add_subcommand(
      "dump",
      "Print the gate records that hold something: gate, RTU, MSD, database version, "
      "status, flags, value");
  dump->footer(std::string(msdFooter) +
               "Exit codes: 0 printed; 2 a usage error or a file that cannot be read.");
  dump->add_option("FILE", msdFile, "The MSD database file")->required();
  dump->add_option("--format", msdFormat, "text (default), csv or json")
      ->check(CLI::IsMember({"text", "csv", "json"}))
      ->type_name("FORMAT");
  std::string diffFirst;
  std::string diffSecond;
  auto* diff = msd->add_subcommand("diff", "Print the gate records that differ between two files");
  diff->footer(std::string(msdFooter) +
               "Exit codes: 0 the same records; 1 records differ; 2 a usage error or a file that "
               "cannot be read.");
  diff->add_option("A", diffFirst, "The first MSD database file")->required();
  diff->add_option("B", diffSecond, "The second MSD database file")->required();
  std::string checkFile;
  std::string checkPlant;
  auto* check = msd->add_subcommand(
      "check",
      "Flag records that look wrong: an MSD without an RTU, the same RTU and MSD on "
      "several gates, a file of the wrong size, and with --plant RTUs, MSDs and "
      "database versions the plant does not have");
  check->footer(std::string(msdFooter) +
                "Exit codes: 0 nothing looks wrong; 1 something does (each named); 2 a usage "
                "error, a file that cannot be read or a plant file refused.");
  check->add_option("FILE", checkFile, "The MSD database file")->required();
  check->add_option("--plant", checkPlant, "A plant file to compare the records with")
      ->type_name("PLANT");

  auto* config = app.add_subcommand("config", "Inspect a driver configuration file, dedADO.int");
  config->require_subcommand(1);
  std::string configFile;
  auto* explain = config->add_subcommand(
      "explain", "Say line by line what the driver concludes from the file, and flag each trap");
  explain->footer(
      "The file is read as the driver reads it: its first 4096 bytes, with the driver's own line "
      "splitter and examiner.\n"
      "Exit codes: 0 explained (traps or not); 2 a usage error or a file that cannot be read.");
  explain->add_option("FILE", configFile, "The configuration file")->required();

  auto* plantTools = app.add_subcommand("plant", "Inspect a plant file");
  plantTools->require_subcommand(1);
  std::string plantFile;
  auto* plantCheck = plantTools->add_subcommand("check",
                                                "Load a plant file as `dedado run` does, without "
                                                "running it: what it holds, or its first mistake");
  plantCheck->footer(
      "Exit codes: 0 a plant the run accepts; 1 one it accepts but with problems (expectations "
      "that cannot hold, duplicate gate names, gate ids the driver refuses, no RTU or gate), each "
      "named; 2 a plant it refuses (the mistake named with its "
      "line and column, as `dedado run` refuses it), a usage error or a file that cannot be "
      "read.");
  plantCheck->add_option("FILE", plantFile, "The plant file")->required();

  // Checked before CLI11 parses, so a misspelled subcommand or an option in the wrong place gets
  // its own message and EXIT_USAGE.
  if (const auto unknown = unknownWord(app, argc, argv)) {
    errors << *unknown << "\nRun with --help for more information.\n";
    line.exitCode = EXIT_USAGE;
    return line;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // app.exit prints help and version text to out and errors to errors, and returns 0 for help or
    // version; every other code is mapped to EXIT_USAGE.
    const int code = app.exit(error, out, errors);
    line.exitCode = code == 0 ? 0 : EXIT_USAGE;
    return line;
  }

  // why is not read after this point: each text below already passed the same parser as a
  // validator, so the dereferences find values.
  std::string why;
  if (info->parsed()) line.command = CommandLine::Command::Info;
  if (run->parsed()) {
    line.command = CommandLine::Command::Run;
    // Without --seconds, the run's seconds stay unset.
    if (!seconds.empty()) line.run.seconds = parseSeconds(seconds, why);
    if (!scanMs.empty()) line.run.scanMilliseconds = *parseWhole(scanMs, 1, 3'600'000, why);
    if (!directory.empty()) line.run.directory = directory;
    for (const auto& write : writes) line.run.writes.push_back(*parseAdHocWrite(write, why));
    if (!logPath.empty()) line.run.logPath = logPath;
    if (!reportPath.empty()) line.run.reportPath = reportPath;
    // IsMember lets only these words through for --view and --format, so the last branch of each
    // mapping stands for auto and text.
    line.run.view = view == "live"    ? RunView::Live
                    : view == "lines" ? RunView::Lines
                                      : RunView::Auto;
    line.run.format = format == "json"  ? RunFormat::Json
                      : format == "csv" ? RunFormat::Csv
                                        : RunFormat::Text;
    // The combination is checked here, once both values are known; the command stays Run but main
    // returns exitCode before running anything. auto with a script format is allowed.
    if (line.run.view == RunView::Live && line.run.format != RunFormat::Text) {
      errors << "dedado run: --view live shows text; --format " << format
             << " is for scripts and has no live view\n";
      line.exitCode = EXIT_USAGE;
    }
  }
  if (make->parsed()) {
    line.command = CommandLine::Command::MakePlant;
    line.plantSize.rtus = *parseWhole(rtus, 1, 256, why);
    line.plantSize.signalsPerRtu = *parseWhole(signals, 1, 999, why);
    // Each count was checked alone, so their product gets its own limit. 256 RTUs of 128 signals
    // make exactly 32768 and pass; 256 of 129 make 33024 and are refused. The largest possible
    // product, 256 times 999, fits in 32 bits.
    if (line.plantSize.rtus * line.plantSize.signalsPerRtu > 32768) {
      errors << "dedado make-plant: " << line.plantSize.rtus << " RTUs of "
             << line.plantSize.signalsPerRtu
             << " signals make more than the driver's 32768 gates\n";
      line.exitCode = EXIT_USAGE;
    }
    if (!output.empty()) line.output = output;
  }
  // Only the innermost subcommand of the chain that parsed sets the command. main reads files[0],
  // and files[1] for diff, so each branch fills exactly the files its command uses.
  if (dump->parsed()) {
    line.command = CommandLine::Command::MsdDump;
    line.files = {msdFile};
    line.msdFormat = msdFormat == "csv"    ? MsdFormat::Csv
                     : msdFormat == "json" ? MsdFormat::Json
                                           : MsdFormat::Text;
  }
  if (diff->parsed()) {
    line.command = CommandLine::Command::MsdDiff;
    line.files = {diffFirst, diffSecond};
  }
  if (check->parsed()) {
    line.command = CommandLine::Command::MsdCheck;
    line.files = {checkFile};
    if (!checkPlant.empty()) line.checkPlant = checkPlant;
  }
  if (explain->parsed()) {
    line.command = CommandLine::Command::ConfigExplain;
    line.files = {configFile};
  }
  if (plantCheck->parsed()) {
    line.command = CommandLine::Command::PlantCheck;
    line.files = {plantFile};
  }
  // If no subcommand was parsed, the command stays None and exitCode stays unset; main answers
  // that with EXIT_USAGE.
  return line;
}

}  // namespace dedado::tools
