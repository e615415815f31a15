// dedado: the host emulator and operator tools.

#include <cstdio>
#include <iostream>

#include "cli/command_line.h"
#include "cli/info_command.h"
#include "ops/config_explain.h"
#include "ops/msd_tools.h"
#include "ops/plant_check.h"
#include "ops/plant_generator.h"
#include "output/interrupt.h"
#include "output/terminal.h"
#include "run/run_command.h"

int main(int argc, char** argv) {
  using dedado::tools::CommandLine;
  // One line at a time, also into a pipe, so that what was printed survives whatever comes next.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CommandLine line = dedado::tools::parseCommandLine(argc, argv, std::cout, std::cerr);
  if (line.exitCode) return *line.exitCode;
  switch (line.command) {
    case CommandLine::Command::Info:
      return dedado::tools::runInfo(line.modulePath, std::cout, std::cerr);
    case CommandLine::Command::Run:
      // A console that cannot follow escape sequences (before Windows 10) is shown the lines.
      line.run.outputIsTerminal =
          dedado::tools::standardOutputIsTerminal() && dedado::tools::enableEscapeSequences();
      line.run.noColor = dedado::tools::noColorRequested();
      dedado::tools::catchInterrupt();
      return dedado::tools::runPlant(line.run, std::cout, std::cerr);
    case CommandLine::Command::MakePlant:
      return dedado::tools::makePlant(line.plantSize, line.output, std::cout, std::cerr);
    case CommandLine::Command::MsdDump:
      return dedado::tools::msdDump(line.files[0], line.msdFormat, std::cout, std::cerr);
    case CommandLine::Command::MsdDiff:
      return dedado::tools::msdDiff(line.files[0], line.files[1], std::cout, std::cerr);
    case CommandLine::Command::MsdCheck:
      return dedado::tools::msdCheck(line.files[0], line.checkPlant, std::cout, std::cerr);
    case CommandLine::Command::ConfigExplain:
      return dedado::tools::configExplain(line.files[0], std::cout, std::cerr);
    case CommandLine::Command::PlantCheck:
      return dedado::tools::plantCheck(line.files[0], std::cout, std::cerr);
    case CommandLine::Command::None:
      break;
  }
  return dedado::tools::EXIT_USAGE;
}
