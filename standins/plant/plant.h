#pragma once
// A plant: the simulated network's RTUs and their signals, the host's gates, the driver's
// configuration file, and an optional timed scenario. A plant comes from a TOML file
// (plant_file.h) or is built in code; `install` puts it behind the stand-ins.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "openbsi/network.h"
#include "openbsi/sim_model.h"

namespace standin::plant {

// What the driver's configuration file says.
struct DriverSettings {
  bool alarms = false;
  bool rbe = false;
  std::optional<std::int32_t> rbeRateSeconds;
};

struct Plant {
  sim::NetworkTiming timing;
  sim::CivilTime startTime;
  std::uint16_t netFileVersion = 1;
  DriverSettings driver;
  std::vector<sim::RtuConfig> rtus;
  std::vector<host::GateDefinition> gates;
  std::vector<sim::ScenarioEvent> scenario;
};

// The longest gate address text the driver compiles.
inline constexpr std::size_t MAX_ADDRESS = 28;

// A mistake in a plant, and what it concerns, so that a file loader can name its line.
struct Problem {
  enum class Part { Network, Rtu, Signal, Gate, Event };
  std::string message;
  Part part = Part::Network;
  std::size_t index = 0;   // the RTU, gate or event
  std::size_t signal = 0;  // the signal within the RTU
};

// The first mistake of a plant: duplicate RTU names or addresses, duplicate signal names or MSDs
// in an RTU, signal names that are not three-part, duplicate gate ids, gate addresses that are
// empty or over MAX_ADDRESS characters, gate types other than analog (3) and logical (6),
// scenario events that name no RTU or signal of the plant.
std::optional<Problem> checkPlant(const Plant& plant);

// The text of "dedADO.int" for the plant's driver settings.
std::string configFileText(const Plant& plant);

// A simulated network holding the plant's RTUs, with its scenario scheduled.
std::shared_ptr<sim::Network> buildNetwork(const Plant& plant);

// Defines the plant's gates in the host stand-in, builds the network and makes it the OpenBSI
// stand-in's backend. Returns the network for the test or the demo to steer.
std::shared_ptr<sim::Network> install(const Plant& plant);

}  // namespace standin::plant
