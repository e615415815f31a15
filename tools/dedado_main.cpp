// dedado: the host emulator and operator tools.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "command_line.h"
#include "config_explain.h"
#include "info_command.h"
#include "interrupt.h"
#include "msd_tools.h"
#include "plant_check.h"
#include "plant_generator.h"
#include "run_command.h"
#include "terminal.h"

int main(int argc, char** argv) {
  using dedado::tools::CommandLine;
  // One line at a time, also into a pipe, so that what was printed survives whatever comes next.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CommandLine line = dedado::tools::parseCommandLine(argc, argv, std::cout, std::cerr);
  // parseCommandLine settles the command and its operands; when it sets exitCode, main returns
  // that code without running any command.
  if (line.exitCode) return *line.exitCode;
  switch (line.command) {
    case CommandLine::Command::Info:
      return dedado::tools::runInfo(line.modulePath, std::cout, std::cerr);
    case CommandLine::Command::Run:
      // A console that cannot follow escape sequences (before Windows 10) is shown the lines.
      line.run.outputIsTerminal =
          dedado::tools::standardOutputIsTerminal() && dedado::tools::enableEscapeSequences();
      line.run.noColor = dedado::tools::noColorRequested();
      // Armed just before the run, so a first Ctrl-C during it is only noted and the run can end
      // in order; no other command installs the handler.
      dedado::tools::catchInterrupt();
      return dedado::tools::runPlant(line.run, std::cout, std::cerr);
    case CommandLine::Command::MakePlant: {
      const std::string text = dedado::tools::generatePlant(line.plantSize);
      // Without an output file the plant goes to standard output, and the exit code is 1 when that
      // stream has failed.
      if (!line.output) {
        std::cout << text;
        return std::cout ? 0 : 1;
      }
      // trunc replaces any existing file; a failure to open or to write both show as the stream's
      // failed state, which is checked below.
      std::ofstream file(*line.output, std::ios::trunc);
      file << text;
      if (!file) {
        std::cerr << "dedado make-plant: cannot write " << *line.output << "\n";
        return 1;
      }
      return 0;
    }
    case CommandLine::Command::MsdDump:
      // The file operands come from line.files: diff uses the first two, and every other file
      // command uses the first.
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
  // Command::None, and any command value not handled above, ends with the usage exit code.
  return dedado::tools::EXIT_USAGE;
}
