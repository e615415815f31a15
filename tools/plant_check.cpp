/*
 * Loads a plant file as a run would and reports whether a run accepts it. An unreadable path is a
 * usage error, and a plant the loader refuses gets its error and exit code 1. An accepted plant is
 * described by its RTUs, its counts, and the dedADO.int a run writes for it, explained line by
 * line.
 */
#include "plant_check.h"

#include <sstream>

#include "config_explain.h"
#include "driver_files.h"
#include "plant/plant_file.h"
#include "run_command.h"

namespace dedado::tools {

int plantCheck(const std::string& path, std::ostream& out, std::ostream& errors) {
  std::string error;
  // Only to refuse what is no readable regular file with a usage error; the loader reads it.
  if (!readFileStart(path, 0, error)) {
    errors << "dedado plant check: " << error << "\n";
    return EXIT_USAGE;
  }
  const auto loaded = standin::plant::loadPlantFile(path);
  if (!loaded.plant) {
    out << loaded.error << "\n" << path << ": refused: `dedado run` would not run it\n";
    return 1;
  }
  const standin::plant::Plant& plant = *loaded.plant;
  std::size_t signals = 0;
  out << path << ": a plant `dedado run` accepts\n";
  out << "  " << plant.rtus.size() << (plant.rtus.size() == 1 ? " RTU" : " RTUs");
  // Names at most the first twelve RTUs, then ", ..." when there are more.
  for (std::size_t i = 0; i < plant.rtus.size() && i < 12; ++i) {
    out << (i == 0 ? ": " : ", ") << plant.rtus[i].name << " (" << plant.rtus[i].address << ")";
  }
  if (plant.rtus.size() > 12) out << ", ...";
  out << "\n";
  for (const auto& rtu : plant.rtus) signals += rtu.signals.size();
  out << "  " << signals << " signals, " << plant.gates.size() << " gates, "
      << plant.scenario.size() << " scenario events, " << plant.expectations.size()
      << " expectations\n";
  const std::string config = standin::plant::configFileText(plant);
  out << "  the dedADO.int a run writes for it:\n";
  std::ostringstream explained;
  explainConfig("dedADO.int",
                std::span(reinterpret_cast<const std::uint8_t*>(config.data()), config.size()),
                config.size(), explained);
  // The explanation is split back into lines so each can be indented four spaces under its
  // heading.
  std::istringstream lines(explained.str());
  for (std::string line; std::getline(lines, line);) out << "    " << line << "\n";
  // A failed output stream makes the check exit with the usage code.
  return out ? 0 : EXIT_USAGE;
}

}  // namespace dedado::tools
