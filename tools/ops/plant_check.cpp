#include "ops/plant_check.h"

#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "host/input_file.h"
#include "ops/config_explain.h"
#include "ops/driver_files.h"
#include "ops/gate_address.h"
#include "plant/plant_file.h"
#include "text/exit_codes.h"

namespace dedado::tools {

namespace {

// What a run accepts but an integrator should know before it runs.
std::vector<std::string> notesOn(const standin::plant::Plant& plant) {
  std::vector<std::string> notes;
  std::set<std::string> names;
  for (const auto& rtu : plant.rtus) {
    names.insert(upperCase(rtu.name));
    if (rtu.name.size() > 4) {
      notes.push_back("RTU " + rtu.name +
                      ": a name of more than 4 characters, so its alarms and "
                      "RBE reports reach its gates by MSD only, never by name");
    }
  }
  for (const auto& gate : plant.gates) {
    const auto named = namedByAddress(gate.address);
    if (named && !names.contains(named->rtu)) {
      notes.push_back("gate " + std::to_string(gate.id) + " (" + gate.name + "): its address \"" +
                      gate.address + "\" names RTU " + named->rtu +
                      ", which the plant does not have: the driver refuses it at compile");
    }
  }
  return notes;
}

}  // namespace

int plantCheck(const std::string& path, std::ostream& out, std::ostream& errors) {
  std::string error;
  const auto text = readInputText(path, error);
  if (!text) {
    errors << "dedado plant check: " << error << "\n";
    return EXIT_USAGE;
  }
  const auto loaded = standin::plant::parsePlant(*text, path);
  if (!loaded.plant) {
    out << loaded.error << "\n" << path << ": refused: `dedado run` would not run it\n";
    return EXIT_USAGE;
  }
  const standin::plant::Plant& plant = *loaded.plant;
  std::size_t signals = 0;
  out << path << ": a plant `dedado run` accepts\n";
  out << "  " << plant.rtus.size() << (plant.rtus.size() == 1 ? " RTU" : " RTUs");
  for (std::size_t i = 0; i < plant.rtus.size() && i < 12; ++i) {
    out << (i == 0 ? ": " : ", ") << plant.rtus[i].name << " (" << plant.rtus[i].address << ")";
  }
  if (plant.rtus.size() > 12) out << ", ...";
  out << "\n";
  for (const auto& rtu : plant.rtus) signals += rtu.signals.size();
  out << "  " << signals << " signals, " << plant.gates.size() << " gates, "
      << plant.scenario.size() << " scenario events, " << plant.expectations.size()
      << " expectations\n";
  for (const auto& note : notesOn(plant)) out << "  note: " << note << "\n";
  const std::string config = standin::plant::configFileText(plant);
  out << "  the dedADO.int a run writes for it:\n";
  std::ostringstream explained;
  explainConfig("dedADO.int",
                std::span(reinterpret_cast<const std::uint8_t*>(config.data()), config.size()),
                config.size(), explained);
  std::istringstream lines(explained.str());
  for (std::string line; std::getline(lines, line);) out << "    " << line << "\n";
  return out ? EXIT_PASSED : EXIT_USAGE;
}

}  // namespace dedado::tools
