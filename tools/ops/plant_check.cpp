/*
 * Checks a plant file without running it. plantCheck reads and parses the file, then prints what
 * it holds: a summary, then notes from notesOn, then problems from problemsOf, then the dedADO.int
 * a run would write, explained line by line. problemsOf reports an empty plant, duplicate gate
 * names, gate ids past the gate table and expectations that no run could meet. To judge RBE
 * expectations, the configuration text is read back through the driver's own line splitter and
 * examiner. The exit code is EXIT_PASSED when there are no problems and EXIT_FAILED when there are
 * some; a read failure, a parse failure or a failed write to out gives EXIT_USAGE.
 */
#include "ops/plant_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "host/input_file.h"
#include "lifecycle/config_lines.h"
#include "lifecycle/start.h"
#include "ops/config_explain.h"
#include "ops/driver_files.h"
#include "ops/gate_address.h"
#include "plant/plant_file.h"
#include "text/exit_codes.h"

namespace dedado::tools {

namespace {

using standin::plant::Expectation;
using standin::sim::ScenarioEvent;

// What the driver concludes from the configuration a run writes for the plant, by its own reader.
ConfigSettings settingsOf(const standin::plant::Plant& plant) {
  const std::string text = standin::plant::configFileText(plant);
  // These are the values settings holds before the examiner reads any line of the text.
  ConfigSettings settings{.alarmsOn = 0, .rbeOn = 0, .rbeRate = DEFAULT_RBE_RATE};
  ConfigExaminer examiner(settings);
  ConfigLineSplitter splitter;
  splitter.feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                examiner);
  // The whole text goes in with one feed; finish is then called so the splitter can hand on
  // anything it still holds.
  splitter.finish(examiner);
  return settings;
}

// Both pointers are null when no RTU can be resolved. Only signal is null when the address names
// an RTU but no signal, or a signal that RTU does not have.
struct GateSignal {
  const standin::sim::RtuConfig* rtu = nullptr;
  const standin::sim::Signal* signal = nullptr;
};

// Plant names are upper-cased before they are compared with named->rtu and named->signal, so a
// match needs those parts in upper case.
GateSignal signalOfGate(const standin::plant::Plant& plant, std::int32_t id) {
  for (const auto& gate : plant.gates) {
    if (gate.id != id) continue;
    const auto named = namedByAddress(gate.address);
    if (!named) return {};
    for (const auto& rtu : plant.rtus) {
      if (upperCase(rtu.name) != named->rtu) continue;
      // The address names only the RTU.
      if (!named->signal) return {&rtu, nullptr};
      for (const auto& signal : rtu.signals) {
        if (upperCase(signal.name) == *named->signal) return {&rtu, &signal};
      }
      // The RTU was found, but none of its signals has the name.
      return {&rtu, nullptr};
    }
  }
  return {};
}

// Returns the first gate with this id, or null when there is none.
const standin::host::GateDefinition* gateOf(const standin::plant::Plant& plant, std::int32_t id) {
  for (const auto& gate : plant.gates) {
    if (gate.id == id) return &gate;
  }
  return nullptr;
}

// RTU and signal names are matched without regard to case. A null signal matches any event of that
// action at the RTU.
bool scenarioHas(const standin::plant::Plant& plant, ScenarioEvent::Action action,
                 const std::string& rtu, const std::string* signal = nullptr) {
  return std::ranges::any_of(plant.scenario, [&](const ScenarioEvent& event) {
    return event.action == action && upperCase(event.rtu) == upperCase(rtu) &&
           (signal == nullptr || upperCase(event.signal) == upperCase(*signal));
  });
}

// Expectations a run of the plant cannot meet, whatever the driver does.
void expectationProblems(const standin::plant::Plant& plant, std::vector<std::string>& problems) {
  // This is computed once, because the written configuration does not depend on any expectation.
  const bool rbeSwitchedOn = settingsOf(plant).rbeOn != 0;
  for (const Expectation& expect : plant.expectations) {
    // Each message starts with the expectation's line in the plant file.
    const std::string named = "line " + std::to_string(expect.line) + ": ";
    const GateSignal target = expect.gate ? signalOfGate(plant, *expect.gate) : GateSignal{};
    const auto* gate = expect.gate ? gateOf(plant, *expect.gate) : nullptr;
    // A type-6 gate holds only 0 or 1, as the message says. An expected 0.5, printed by %g as
    // "0.5", could never be met.
    if (gate != nullptr && gate->type == 6 && expect.value && *expect.value != 0 &&
        *expect.value != 1) {
      char value[32];
      std::snprintf(value, sizeof value, "%g", *expect.value);
      problems.push_back(named + "expects the value " + value + " of logical gate " +
                         std::to_string(gate->id) + " " + gate->name +
                         ", whose values are 0 and 1: it cannot hold");
    }
    // Alarm expectations marked never are skipped. Expectations whose gate does not resolve to a
    // signal are skipped as well.
    if (expect.kind == Expectation::Kind::Alarm && !expect.never && target.signal != nullptr) {
      const auto& signal = *target.signal;
      // An analog signal raises an alarm through a low or high limit, and a digital one through
      // alarm on change. Failing both, a scenario alarm event on that exact signal still counts.
      const bool raises =
          signal.analog ? (signal.lowLimit || signal.highLimit) : signal.alarmOnChange;
      if (!raises &&
          !scenarioHas(plant, ScenarioEvent::Action::Alarm, target.rtu->name, &signal.name)) {
        problems.push_back(named + "expects an alarm for gate " + std::to_string(*expect.gate) +
                           ", but its signal " + target.rtu->name + ":" + signal.name +
                           " raises none (no alarm limits, no alarm on change, no scenario alarm)");
      }
    }
    // The RTU starts as the gate's own. An RTU named by the expectation replaces it; when several
    // RTUs match that name, the last one wins.
    if (expect.kind == Expectation::Kind::Rbe && !expect.never) {
      const standin::sim::RtuConfig* rtu = target.rtu;
      for (const auto& candidate : plant.rtus) {
        if (!expect.rtu.empty() && upperCase(candidate.name) == upperCase(expect.rtu)) {
          rtu = &candidate;
        }
      }
      // The problem is reported only when both sources are off. Either the RTU's own rbe option or
      // RBE switched on by the configuration is enough.
      if (rtu != nullptr && !rtu->options.rbeRunning && !rbeSwitchedOn) {
        problems.push_back(named + "expects RBE reports from RTU " + rtu->name +
                           ", which does not report by exception (`rbe` off), and the "
                           "configuration the run writes does not switch RBE on");
      }
    }
    if (expect.kind == Expectation::Kind::Outage) {
      // Taking this RTU offline or losing its replies counts. So does any receive failure, send
      // failure or shutdown event, whichever RTU it names.
      const bool fails = scenarioHas(plant, ScenarioEvent::Action::Offline, expect.rtu) ||
                         scenarioHas(plant, ScenarioEvent::Action::LoseReplies, expect.rtu) ||
                         std::ranges::any_of(plant.scenario, [](const ScenarioEvent& event) {
                           return event.action == ScenarioEvent::Action::ReceiveFailures ||
                                  event.action == ScenarioEvent::Action::SendFailures ||
                                  event.action == ScenarioEvent::Action::Shutdown;
                         });
      if (!fails) {
        problems.push_back(named + "expects an outage of RTU " + expect.rtu +
                           ", but no scenario event takes it offline or loses its replies");
      }
    }
  }
}

// What a run cannot do as the plant means it: exit code 1 when there is any.
std::vector<std::string> problemsOf(const standin::plant::Plant& plant) {
  std::vector<std::string> problems;
  // The wording follows what is missing: with neither RTUs nor gates, the message reads "the plant
  // has no RTU and no gate".
  if (plant.rtus.empty() || plant.gates.empty()) {
    problems.push_back(std::string("the plant has no ") +
                       (plant.rtus.empty() && plant.gates.empty() ? "RTU and no gate"
                        : plant.rtus.empty()                      ? "RTU"
                                                                  : "gate") +
                       ": a run has nothing to read");
  }
  std::set<std::string> gateNames;
  for (const auto& gate : plant.gates) {
    // insert reports false for a name already seen. The first gate with a name passes; each later
    // gate with the same name is reported. Names are compared with case.
    if (!gateNames.insert(gate.name).second) {
      problems.push_back("gate " + std::to_string(gate.id) + ": the name " + gate.name +
                         " is another gate's too: the timeline and the tables cannot tell them "
                         "apart");
    }
    // Any id at or above GATE_TABLE_SIZE is reported.
    if (gate.id >= static_cast<std::int32_t>(GATE_TABLE_SIZE)) {
      problems.push_back("gate " + std::to_string(gate.id) + " (" + gate.name +
                         "): the driver's gate table ends at 32767, and it refuses the gate");
    }
  }
  expectationProblems(plant, problems);
  return problems;
}

// What a run accepts but an integrator should know before it runs.
std::vector<std::string> notesOn(const standin::plant::Plant& plant) {
  std::vector<std::string> notes;
  std::set<std::string> names;
  for (const auto& rtu : plant.rtus) {
    // Names are upper-cased so they can be compared with the RTU part that namedByAddress returns.
    names.insert(upperCase(rtu.name));
    if (rtu.name.size() > 4) {
      notes.push_back("RTU " + rtu.name +
                      ": a name of more than 4 characters, so its alarms and "
                      "RBE reports reach its gates by MSD only, never by name");
    }
  }
  // A plant may mean this: the driver's refusal of the address is then part of its story.
  for (const auto& gate : plant.gates) {
    const auto named = namedByAddress(gate.address);
    // Only addresses that namedByAddress can split are checked; the others get no note.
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
  // A parse error is the check's finding, so it goes to out rather than errors.
  const auto loaded = standin::plant::parsePlant(*text, path);
  if (!loaded.plant) {
    out << loaded.error << "\n" << path << ": refused: `dedado run` would not run it\n";
    return EXIT_USAGE;
  }
  const standin::plant::Plant& plant = *loaded.plant;
  std::size_t signals = 0;
  out << path << ": a plant `dedado run` accepts\n";
  out << "  " << plant.rtus.size() << (plant.rtus.size() == 1 ? " RTU" : " RTUs");
  // At most 12 RTUs are listed by name; a longer list ends with ", ...".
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
  const auto problems = problemsOf(plant);
  for (const auto& problem : problems) out << "  problem: " << problem << "\n";
  // The configuration is produced again here, and explainConfig's output is indented by four
  // spaces per line.
  const std::string config = standin::plant::configFileText(plant);
  out << "  the dedADO.int a run writes for it:\n";
  std::ostringstream explained;
  explainConfig("dedADO.int",
                std::span(reinterpret_cast<const std::uint8_t*>(config.data()), config.size()),
                config.size(), explained);
  std::istringstream lines(explained.str());
  for (std::string line; std::getline(lines, line);) out << "    " << line << "\n";
  if (!problems.empty()) {
    out << problems.size() << (problems.size() == 1 ? " problem" : " problems")
        << ": a run accepts the plant, but not as it is meant\n";
  }
  // A failed write to out gives EXIT_USAGE even when the plant itself is fine.
  if (!out) return EXIT_USAGE;
  return problems.empty() ? EXIT_PASSED : EXIT_FAILED;
}

}  // namespace dedado::tools
