#pragma once
// The dedado command's command line: the subcommands (info, run, make-plant, and the operator
// tools msd dump|diff|check, config explain, plant check), their options with
// help of their own, --version, and numbers taken strictly: a negative, non-finite or partly
// numeric value is refused with a message, never read as something else.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ops/msd_tools.h"
#include "ops/plant_generator.h"
#include "run/run_command.h"

namespace dedado::tools {

struct CommandLine {
  enum class Command {
    None,
    Info,
    Run,
    MakePlant,
    MsdDump,
    MsdDiff,
    MsdCheck,
    ConfigExplain,
    PlantCheck
  };
  Command command = Command::None;
  // Set when reading the command line already ended the command: 0 after --help or --version,
  // EXIT_USAGE after a mistake (said on the error stream).
  std::optional<int> exitCode;
  std::string modulePath;  // info
  RunOptions run;
  GeneratedPlant plantSize;           // make-plant
  std::optional<std::string> output;  // make-plant: the file to write; none: standard output
  // The operator tools: the files they read (two for msd diff), msd dump's format, and the plant
  // msd check compares the records with.
  std::vector<std::string> files;
  MsdFormat msdFormat = MsdFormat::Text;
  std::optional<std::string> checkPlant;
};

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& errors);

// Strict numbers: the whole text, decimal, in range. Nothing and `why` otherwise.
std::optional<double> parseSeconds(const std::string& text, std::string& why);
std::optional<std::uint32_t> parseWhole(const std::string& text, std::uint32_t low,
                                        std::uint32_t high, std::string& why);

// "dedado 7.0 (release build of 1a2b3c4)" and the module's own version from its banner.
std::string versionText(const std::string& modulePath);

}  // namespace dedado::tools
