// dedado: the host emulator and operator tools.

#include <iostream>
#include <string>
#include <vector>

#include "info_command.h"

namespace {

void usage(std::ostream& out) {
  out << "usage: dedado info [--module PATH]\n"
         "  info    load the driver module as a host does and print its driver information\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string modulePath = DEDADO_DEFAULT_MODULE;
  std::string command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--module" && i + 1 < args.size()) {
      modulePath = args[++i];
    } else if (args[i] == "-h" || args[i] == "--help") {
      usage(std::cout);
      return 0;
    } else if (command.empty()) {
      command = args[i];
    } else {
      std::cerr << "dedado: unexpected argument " << args[i] << "\n";
      usage(std::cerr);
      return 2;
    }
  }
  if (command == "info") return dedado::tools::runInfo(modulePath, std::cout, std::cerr);
  usage(std::cerr);
  return 2;
}
