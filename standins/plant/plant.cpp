/*
 * Checks a plant description and installs it. checkPlant walks RTUs and their signals, then gates,
 * then scenario events, then expectations. It returns the first problem with its part and indices,
 * or nothing. RTU and signal names are compared case-insensitively through upper. configFileText
 * writes the driver's ALARM and RBE lines. buildNetwork turns timing, start time, RTUs and
 * scenario into a simulated Network. install defines each gate with the host and then makes that
 * network the OpenBSI backend.
 */
#include "plant/plant.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>

#include "openbsi/openbsi.h"

namespace standin::plant {

namespace {

std::string upper(const std::string& text) {
  std::string result = text;
  // Converts through unsigned char, since toupper is undefined for negative char values other than
  // EOF.
  for (auto& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Requires exactly two dots and three non-empty parts: "AI.FLOW.X" passes; ".A.B", "A..B" and
// "A.B." fail.
bool threePart(const std::string& name) {
  if (std::count(name.begin(), name.end(), '.') != 2) return false;
  const auto first = name.find('.');
  const auto second = name.find('.', first + 1);
  return first > 0 && second > first + 1 && second + 1 < name.size();
}

// `signal` defaults to 0 for problems that name no signal.
Problem problem(std::string message, Problem::Part part, std::size_t index,
                std::size_t signal = 0) {
  return {std::move(message), part, index, signal};
}

std::string hex4(std::uint16_t value) {
  char text[8];
  // Example: 0x2A becomes "0x002A".
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Only these three actions look up a signal; the other actions are checked against an RTU, or not
// at all.
bool eventNeedsSignal(sim::ScenarioEvent::Action action) {
  using Action = sim::ScenarioEvent::Action;
  return action == Action::SetValue || action == Action::SetBits || action == Action::Alarm;
}

std::string seconds(std::uint64_t milliseconds) {
  char text[32];
  // %g drops trailing zeros: 1500 ms gives "1.5 s" and 2000 ms gives "2 s".
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

// The first mistake of an expectation, or nothing.
std::optional<std::string> expectationProblem(const Plant& plant, const Expectation& expect,
                                              const std::map<std::string, std::size_t>& rtuNames) {
  using Kind = Expectation::Kind;
  // Stays null when the expectation names no gate; a named id must match a defined gate.
  const host::GateDefinition* gate = nullptr;
  if (expect.gate) {
    const auto it = std::find_if(plant.gates.begin(), plant.gates.end(),
                                 [&](const auto& g) { return g.id == *expect.gate; });
    if (it == plant.gates.end())
      return "expectation names unknown gate " + std::to_string(*expect.gate);
    gate = &*it;
  }
  if (!expect.rtu.empty() && !rtuNames.contains(upper(expect.rtu))) {
    return "expectation names unknown RTU '" + expect.rtu + "'";
  }
  // 'by' equal to 'after' is accepted.
  if (expect.by && *expect.by < expect.after)
    return "expectation ends ('by') before it begins ('after')";
  // A plain gate has a non-empty address that does not start with '!'.
  const bool plain = gate != nullptr && !gate->address.empty() && gate->address[0] != '!';
  if (expect.flags && !plain) return "flags are read from a plain gate (an address without '!')";
  if (expect.hostValue && !plain) return "a host value is handed to a plain gate only";
  if (expect.never) {
    if (expect.kind != Kind::Read && expect.kind != Kind::Alarm && expect.kind != Kind::Rbe) {
      return "'never' is for read, alarm and rbe expectations";
    }
    if (expect.count != 1) return "'never' takes no count: one is too many";
  }
  switch (expect.kind) {
    case Kind::Write: {
      if (!gate) return "a write expectation needs the gate written";
      if (!expect.result) return "a write expectation needs a result";
      // Collects the times of every scenario write to this gate. An 'at' must equal one of them
      // exactly; without 'at', there must be exactly one.
      std::vector<std::uint64_t> times;
      for (const auto& event : plant.scenario) {
        if (event.action == sim::ScenarioEvent::Action::Write && event.gate == gate->id) {
          times.push_back(event.at);
        }
      }
      if (times.empty()) return "no scenario event writes gate " + std::to_string(gate->id);
      if (expect.at && std::find(times.begin(), times.end(), *expect.at) == times.end()) {
        return "no scenario event writes gate " + std::to_string(gate->id) + " at " +
               seconds(*expect.at);
      }
      if (!expect.at && times.size() > 1) {
        return "the scenario writes gate " + std::to_string(gate->id) + " " +
               std::to_string(times.size()) + " times: say which write with 'at'";
      }
      break;
    }
    case Kind::Read:
      if (!gate) return "a read expectation needs a gate";
      if (!expect.result && !expect.value && !expect.hostValue && !expect.flags) {
        return "a read expectation needs a result, value, host_value or flags";
      }
      break;
    case Kind::Alarm:
      if (!gate) return "an alarm expectation needs a gate";
      break;
    case Kind::Rbe:
      // The comparison is true when neither a gate nor an RTU is given, and also when both are, so
      // exactly one of them passes.
      if (!gate == expect.rtu.empty()) return "an rbe expectation needs a gate or an RTU, not both";
      break;
    case Kind::Outage:
    case Kind::Relearn:
      if (expect.rtu.empty()) return "this expectation needs an RTU";
      if (gate) return "this expectation is about an RTU, not a gate";
      break;
  }
  return std::nullopt;
}

}  // namespace

// Checks run in a fixed order, and each returns at the first mistake. rtuNames is built first, so
// event and expectation checks can look RTUs up.
std::optional<Problem> checkPlant(const Plant& plant) {
  using Part = Problem::Part;
  std::map<std::string, std::size_t> rtuNames;
  std::map<std::uint16_t, std::size_t> rtuAddresses;
  for (std::size_t r = 0; r < plant.rtus.size(); ++r) {
    const auto& rtu = plant.rtus[r];
    if (rtu.name.empty()) return problem("RTU without a name", Part::Rtu, r);
    // Keys are upper-cased, so "Rtu1" and "RTU1" count as duplicates.
    if (!rtuNames.emplace(upper(rtu.name), r).second) {
      return problem("duplicate RTU name " + rtu.name, Part::Rtu, r);
    }
    // Addresses 0 and 0xFFFF are refused; the rest, 1 to 65534, are allowed.
    if (rtu.address == 0 || rtu.address == 0xFFFF) {
      return problem(
          "RTU " + rtu.name + " has address " + std::to_string(rtu.address) + " (1 to 65534)",
          Part::Rtu, r);
    }
    if (!rtuAddresses.emplace(rtu.address, r).second) {
      // The failed emplace left the earlier entry in place, so this lookup finds the RTU that
      // first took the address.
      return problem("duplicate RTU address " + std::to_string(rtu.address) + " (RTU " + rtu.name +
                         " and RTU " + plant.rtus[rtuAddresses[rtu.address]].name + ")",
                     Part::Rtu, r);
    }
    // Names and MSDs must be unique only within one RTU; two RTUs may share an MSD.
    std::map<std::string, std::size_t> names;
    std::map<std::uint16_t, std::size_t> msds;
    for (std::size_t s = 0; s < rtu.signals.size(); ++s) {
      const auto& signal = rtu.signals[s];
      if (!threePart(signal.name)) {
        return problem("signal name '" + signal.name + "' in RTU " + rtu.name +
                           " is not three parts joined by two dots",
                       Part::Signal, r, s);
      }
      if (!names.emplace(upper(signal.name), s).second) {
        return problem("duplicate signal " + signal.name + " in RTU " + rtu.name, Part::Signal, r,
                       s);
      }
      if (!msds.emplace(signal.msd, s).second) {
        return problem("duplicate MSD " + hex4(signal.msd) + " in RTU " + rtu.name +
                           " (also signal " + rtu.signals[msds[signal.msd]].name + ")",
                       Part::Signal, r, s);
      }
      // Equal limits are accepted; only a low limit above the high one is refused.
      if (signal.lowLimit && signal.highLimit && *signal.lowLimit > *signal.highLimit) {
        return problem("signal " + signal.name + " has its low limit above its high limit",
                       Part::Signal, r, s);
      }
    }
  }
  std::set<std::int32_t> gateIds;
  for (std::size_t g = 0; g < plant.gates.size(); ++g) {
    const auto& gate = plant.gates[g];
    // Ids run from 0 to MAX_GATE_ID, with no duplicates.
    if (gate.id < 0)
      return problem("gate id " + std::to_string(gate.id) + " is negative", Part::Gate, g);
    if (gate.id > MAX_GATE_ID) {
      return problem("gate id " + std::to_string(gate.id) +
                         " does not fit the host's 16-bit gate " + "ids (0 to " +
                         std::to_string(MAX_GATE_ID) + ")",
                     Part::Gate, g);
    }
    if (!gateIds.insert(gate.id).second) {
      return problem("duplicate gate id " + std::to_string(gate.id), Part::Gate, g);
    }
    if (gate.address.empty()) {
      return problem("gate " + std::to_string(gate.id) + " has no address", Part::Gate, g);
    }
    if (gate.address.size() > MAX_ADDRESS) {
      return problem("address of gate " + std::to_string(gate.id) + " has " +
                         std::to_string(gate.address.size()) + " characters (at most " +
                         std::to_string(MAX_ADDRESS) + ")",
                     Part::Gate, g);
    }
    if (gate.type != 3 && gate.type != 6) {
      return problem("gate " + std::to_string(gate.id) + " has type " + std::to_string(gate.type) +
                         " (analog 3 or logical 6)",
                     Part::Gate, g);
    }
  }
  for (std::size_t e = 0; e < plant.scenario.size(); ++e) {
    const auto& event = plant.scenario[e];
    // Shutdown needs neither an RTU nor a gate, and a Write needs only a defined gate.
    if (event.action == sim::ScenarioEvent::Action::Shutdown) continue;
    if (event.action == sim::ScenarioEvent::Action::Write) {
      if (!gateIds.contains(event.gate)) {
        return problem("event writes unknown gate " + std::to_string(event.gate), Part::Event, e);
      }
      continue;
    }
    const auto it = rtuNames.find(upper(event.rtu));
    if (it == rtuNames.end()) {
      return problem("event names unknown RTU '" + event.rtu + "'", Part::Event, e);
    }
    if (eventNeedsSignal(event.action)) {
      const auto& signals = plant.rtus[it->second].signals;
      const bool known = std::any_of(signals.begin(), signals.end(), [&](const sim::Signal& s) {
        // Matching ignores case on both sides, as for RTU names.
        return upper(s.name) == upper(event.signal);
      });
      if (!known) {
        return problem("event names unknown signal '" + event.signal + "' of RTU " + event.rtu,
                       Part::Event, e);
      }
    }
  }
  // Runs last, so every gate and RTU an expectation names has already been checked.
  for (std::size_t x = 0; x < plant.expectations.size(); ++x) {
    if (auto mistake = expectationProblem(plant, plant.expectations[x], rtuNames)) {
      return problem(*mistake, Part::Expectation, x);
    }
  }
  return std::nullopt;
}

// Example: alarms on and rbe on with a rate of 30 gives "ALARM=ON\nRBE=ON,30\n"; with both off the
// text is empty.
std::string configFileText(const Plant& plant) {
  std::string text;
  if (plant.driver.alarms) text += "ALARM=ON\n";
  if (plant.driver.rbe) {
    text += "RBE=ON";
    if (plant.driver.rbeRateSeconds) text += "," + std::to_string(*plant.driver.rbeRateSeconds);
    text += "\n";
  }
  return text;
}

std::shared_ptr<sim::Network> buildNetwork(const Plant& plant) {
  auto network = std::make_shared<sim::Network>();
  network->setTiming(plant.timing);
  network->setStartTime(plant.startTime);
  // The one configured version is given as both parts.
  network->setNetFileVersion(plant.netFileVersion, plant.netFileVersion);
  // RTUs are added before any event is scheduled.
  for (const auto& rtu : plant.rtus) network->addRtu(rtu);
  for (const auto& event : plant.scenario) network->schedule(event);
  return network;
}

std::shared_ptr<sim::Network> install(const Plant& plant) {
  // Gates are defined with the host before the network becomes the backend.
  for (const auto& gate : plant.gates) host::defineGate(gate);
  auto network = buildNetwork(plant);
  bsi::setBackend(network);
  return network;
}

}  // namespace standin::plant
