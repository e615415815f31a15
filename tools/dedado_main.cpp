// dedado: the host emulator and operator tools.

#include <iostream>
#include <string>
#include <vector>

#include "info_command.h"
#include "run_command.h"

namespace {

void usage(std::ostream& out) {
  out << "usage: dedado info [--module PATH]\n"
         "       dedado run  [--module PATH] [--plant FILE] [--dir DIR] [--seconds S]\n"
         "                   [--scan-ms MS] [--virtual] [--trace]\n"
         "  info    load the driver module as a host does and print its driver information\n"
         "  run     run the module against a simulated plant as a host does: start it, compile\n"
         "          every gate, read them at the scan rate and play the plant's scenario\n"
         "          --plant    the plant file (default: the demo plant)\n"
         "          --dir      the host's working directory for dedADO.int and QelMSD.dat\n"
         "                     (default: ./dedado-run)\n"
         "          --seconds  how long to run (default: the scenario and 10 s more)\n"
         "          --virtual  on the test clock: the same run in no real time\n"
         "          --trace    the driver's detail log lines too\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  dedado::tools::RunOptions run;
  run.modulePath = DEDADO_DEFAULT_MODULE;
  run.plantPath = DEDADO_DEFAULT_PLANT;
  run.directory = "dedado-run";
  std::string command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    try {
      if (arg == "--module" && hasValue) {
        run.modulePath = args[++i];
      } else if (arg == "--plant" && hasValue) {
        run.plantPath = args[++i];
      } else if (arg == "--dir" && hasValue) {
        run.directory = args[++i];
      } else if (arg == "--seconds" && hasValue) {
        run.seconds = std::stod(args[++i]);
      } else if (arg == "--scan-ms" && hasValue) {
        run.scanMilliseconds = static_cast<std::uint32_t>(std::stoul(args[++i]));
      } else if (arg == "--virtual") {
        run.virtualTime = true;
      } else if (arg == "--trace") {
        run.trace = true;
      } else if (arg == "-h" || arg == "--help") {
        usage(std::cout);
        return 0;
      } else if (command.empty() && arg.front() != '-') {
        command = arg;
      } else {
        std::cerr << "dedado: unexpected argument " << arg << "\n";
        usage(std::cerr);
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "dedado: " << arg << " needs a number\n";
      return 2;
    }
  }
  if (command == "info") return dedado::tools::runInfo(run.modulePath, std::cout, std::cerr);
  if (command == "run") return dedado::tools::runPlant(run, std::cout, std::cerr);
  usage(std::cerr);
  return 2;
}
