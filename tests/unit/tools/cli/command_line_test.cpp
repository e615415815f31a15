// The dedado command line: strict numbers, per-subcommand help, required values, and the options
// of the main job as they reach it.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace dedado::tools {
namespace {

// Keeps the parse result together with all that was written to the output and error streams, so a
// test can check the exit code and the text together.
struct Parsed {
  CommandLine line;
  std::string out;
  std::string errors;
};

// args is taken by value and gets "dedado" in front as argv[0], so each case lists only the words
// after the program name.
Parsed parse(std::vector<const char*> args) {
  args.insert(args.begin(), "dedado");
  std::ostringstream out;
  std::ostringstream errors;
  // argc comes from the vector's size, and argv is the vector's own pointer array.
  CommandLine line = parseCommandLine(static_cast<int>(args.size()), args.data(), out, errors);
  return {line, out.str(), errors.str()};
}

TEST(CommandLine, NumbersAreTakenWholeOrRefusedWithAMessage) {
  struct Case {
    std::vector<const char*> args;
    const char* message;  // in the error stream; nullptr: accepted
  };
  // Seconds take a plain decimal such as 2.5, but not a sign, zero, nan, inf, trailing letters,
  // hex or exponent form, and 9999999 is too large. --scan-ms takes whole numbers from 1 to
  // 3600000. 4294967297, which is 2^32 + 1, is refused as out of range and not read as 1 after a
  // 32-bit wrap. make-plant refuses 256 RTUs of 129 signals, since 256 × 129 = 33024 exceeds the
  // 32768 gates, while 128 signals each would fill them exactly.
  const Case cases[] = {
      {{"run", "--seconds", "30"}, nullptr},
      {{"run", "--seconds", "2.5"}, nullptr},
      {{"run", "--seconds", "-5"}, "'-5' seconds is out of range"},
      {{"run", "--seconds", "0"}, "'0' seconds is out of range"},
      {{"run", "--seconds", "nan"}, "'nan' is not a finite number of seconds"},
      {{"run", "--seconds", "inf"}, "'inf' is not a finite number of seconds"},
      {{"run", "--seconds", "5x"}, "'5x' is not a number of seconds"},
      {{"run", "--seconds", "0x10"}, "'0x10' is not a number of seconds"},
      {{"run", "--seconds", "1e3"}, "'1e3' is not a number of seconds"},
      {{"run", "--seconds", "9999999"}, "out of range"},
      {{"run", "--scan-ms", "250"}, nullptr},
      {{"run", "--scan-ms", "-1"}, "'-1' is not a whole number"},
      {{"run", "--scan-ms", "0"}, "'0' is out of range: 1 to 3600000"},
      {{"run", "--scan-ms", "4294967297"}, "out of range"},
      {{"run", "--scan-ms", "1.5"}, "'1.5' is not a whole number"},
      {{"run", "--seconds"}, "--seconds: 1 required"},
      {{"run", "--fresh"}, "--fresh requires --dir"},
      {{"run", "--plant", "/no/such/plant.toml"}, "File does not exist"},
      {{"run", "--colour"}, "--colour"},
      {{"make-plant", "--rtus", "257"}, "'257' is out of range: 1 to 256"},
      {{"make-plant", "--rtus", "256", "--signals", "129"}, "more than the driver's 32768 gates"},
      {{}, "A subcommand is required"},
      {{"msd"}, "A subcommand is required"},
      {{"msd", "dump"}, "FILE is required"},
      {{"msd", "dump", "QelMSD.dat", "--format", "xml"}, "xml not in"},
      {{"msd", "diff", "a.dat"}, "B is required"},
      {{"msd", "check", "QelMSD.dat", "--plant"}, "--plant: 1 required"},
      {{"config", "explain"}, "FILE is required"},
      {{"plant", "check"}, "FILE is required"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse(c.args);
    // Tracing the error text prints the parser's own words beside any failed expectation in the
    // loop.
    SCOPED_TRACE(parsed.errors);
    // An accepted line sets no exit code and writes nothing to the error stream. A refused one
    // sets EXIT_USAGE, and its error text must contain the case's message as a substring.
    if (c.message == nullptr) {
      EXPECT_FALSE(parsed.line.exitCode.has_value());
      EXPECT_EQ(parsed.errors, "");
    } else {
      EXPECT_EQ(parsed.line.exitCode, EXIT_USAGE);
      EXPECT_NE(parsed.errors.find(c.message), std::string::npos) << c.message;
    }
  }
}

TEST(CommandLine, TheOperatorToolsGetTheirFilesAndOptions) {
  const auto dump = parse({"msd", "dump", "QelMSD.dat", "--format", "json"});
  // An unset exitCode means parsing went through without an early exit; ASSERT stops before fields
  // of a refused parse are read.
  ASSERT_FALSE(dump.line.exitCode) << dump.errors;
  EXPECT_EQ(dump.line.command, CommandLine::Command::MsdDump);
  // Positional words are gathered in order into files: one for dump, two for diff.
  EXPECT_EQ(dump.line.files, std::vector<std::string>{"QelMSD.dat"});
  EXPECT_EQ(dump.line.msdFormat, MsdFormat::Json);
  const auto diff = parse({"msd", "diff", "a.dat", "b.dat"});
  EXPECT_EQ(diff.line.command, CommandLine::Command::MsdDiff);
  EXPECT_EQ(diff.line.files, (std::vector<std::string>{"a.dat", "b.dat"}));
  const auto check = parse({"msd", "check", "QelMSD.dat", "--plant", "p.toml"});
  EXPECT_EQ(check.line.command, CommandLine::Command::MsdCheck);
  // The plant of msd check goes into its own field, checkPlant, and not into files.
  EXPECT_EQ(check.line.checkPlant, "p.toml");
  EXPECT_EQ(parse({"config", "explain", "dedADO.int"}).line.command,
            CommandLine::Command::ConfigExplain);
  EXPECT_EQ(parse({"plant", "check", "p.toml"}).line.command, CommandLine::Command::PlantCheck);
}

TEST(CommandLine, TheMainJobsOptionsReachIt) {
  // --fresh is accepted here because --dir comes with it; on its own it is refused.
  const auto parsed = parse({"run", "--seconds", "2.5", "--scan-ms", "250", "--dir", "work",
                             "--fresh", "--virtual", "--trace", "--log", "run.log"});
  // ASSERT stops the test on a refused parse, so run is read only from a parse that went through.
  ASSERT_FALSE(parsed.line.exitCode) << parsed.errors;
  const RunOptions& run = parsed.line.run;
  EXPECT_EQ(parsed.line.command, CommandLine::Command::Run);
  EXPECT_EQ(run.seconds, 2.5);
  EXPECT_EQ(run.scanMilliseconds, 250u);
  EXPECT_EQ(run.directory, "work");
  EXPECT_TRUE(run.fresh);
  EXPECT_TRUE(run.virtualTime);
  EXPECT_TRUE(run.trace);
  EXPECT_EQ(run.logPath, "run.log");

  const auto defaults = parse({"run"});
  // Without options, seconds and directory are left unset, while the scan defaults to 1000 ms, the
  // view to Auto and the format to Text.
  EXPECT_FALSE(defaults.line.run.seconds);
  EXPECT_FALSE(defaults.line.run.directory) << "a fresh directory of the run's own";
  EXPECT_EQ(defaults.line.run.scanMilliseconds, 1000u);
  EXPECT_EQ(defaults.line.run.view, RunView::Auto);
  EXPECT_EQ(defaults.line.run.format, RunFormat::Text);

  EXPECT_EQ(parse({"run", "--view", "live"}).line.run.view, RunView::Live);
  EXPECT_EQ(parse({"run", "--view", "lines"}).line.run.view, RunView::Lines);
  EXPECT_EQ(parse({"run", "--format", "json"}).line.run.format, RunFormat::Json);
  // CSV is accepted with the line view, but the live view with JSON is refused, as are unknown
  // view and format words.
  EXPECT_EQ(parse({"run", "--format", "csv", "--view", "lines"}).line.run.format, RunFormat::Csv);
  for (const auto& wrong :
       std::vector<std::vector<const char*>>{{"run", "--view", "full"},
                                             {"run", "--format", "xml"},
                                             {"run", "--view", "live", "--format", "json"}}) {
    const auto refused = parse(wrong);
    // wrong.back() is the case's last word, printed to name the failing case.
    EXPECT_EQ(refused.line.exitCode, EXIT_USAGE) << wrong.back();
    EXPECT_FALSE(refused.errors.empty());
  }
}

TEST(CommandLine, EachSubcommandHasItsOwnHelpAndTheCommandItsVersion) {
  const auto run = parse({"run", "--help"});
  // --help ends parsing with exit code 0 and writes the usage to the output stream, not the error
  // stream.
  EXPECT_EQ(run.line.exitCode, 0);
  EXPECT_NE(run.out.find("Usage: dedado run"), std::string::npos);
  EXPECT_NE(run.out.find("--seconds SECONDS"), std::string::npos);
  EXPECT_NE(run.out.find("Exit codes: 0 every expectation holds"), std::string::npos);
  // Each subcommand's help lists only its own options: run's help lacks make-plant's --signals,
  // and diff and check lack dump's --format.
  EXPECT_EQ(run.out.find("--signals"), std::string::npos) << "make-plant's option";

  const auto make = parse({"make-plant", "--help"});
  EXPECT_NE(make.out.find("--signals N"), std::string::npos);
  EXPECT_EQ(make.out.find("--seconds"), std::string::npos);

  const auto dump = parse({"msd", "dump", "--help"});
  EXPECT_EQ(dump.line.exitCode, 0);
  EXPECT_NE(dump.out.find("Usage: dedado msd dump"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("--format FORMAT"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("Exit codes: 0 printed"), std::string::npos) << dump.out;
  for (const auto* tool : {"diff", "check"}) {
    const auto help = parse({"msd", tool, "--help"});
    EXPECT_NE(help.out.find("Exit codes: 0"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("--format"), std::string::npos) << "dump's option";
  }
  // config explain's help states that only the file's first 4096 bytes are read.
  EXPECT_NE(parse({"config", "explain", "--help"}).out.find("first 4096 bytes"), std::string::npos);
  EXPECT_NE(parse({"plant", "check", "--help"}).out.find("Exit codes: 0 a plant the run accepts"),
            std::string::npos);

  // The exit codes, once for every subcommand.
  const auto top = parse({"--help"});
  // The top-level help carries the exit-code table once for all subcommands, including 128 plus
  // the signal number for a run ended by a signal: 130 for Ctrl-C, which is signal 2.
  EXPECT_NE(top.out.find("Exit codes: 0 done, nothing wrong; 1 a check found something, an "
                         "expectation failed, or the run could not be made; 2 a usage error or "
                         "an input the command cannot use"),
            std::string::npos)
      << top.out;
  EXPECT_NE(top.out.find("128 + the signal: ended by a signal (130 Ctrl-C, 143 SIGTERM"),
            std::string::npos);
  // plant check's help adds its own meaning for exit code 2: a plant it refuses.
  EXPECT_NE(parse({"plant", "check", "--help"}).out.find("2 a plant it refuses"),
            std::string::npos);

  const auto version = parse({"--version"});
  // --version also ends with exit code 0, printing the command's own version first and then the
  // module's.
  EXPECT_EQ(version.line.exitCode, 0);
  EXPECT_TRUE(version.out.starts_with("dedado 7.0 (")) << version.out;
  EXPECT_NE(version.out.find("version 7.00"), std::string::npos) << "the module's own";
}

}  // namespace
}  // namespace dedado::tools
