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

// A date and time of the RTUs' clocks with its milliseconds, as an alarm's time stamp.
struct RtuStamp {
  sim::CivilTime time;
  int milliseconds = 0;
};

// What the scenario must achieve: a host that runs the plant checks each one at the end of the run
// and fails the run when one does not hold. Times are virtual milliseconds from the start; a
// window runs from `after` to `by` (both included; no `by`: the end of the run).
struct Expectation {
  enum class Kind {
    Write,    // the scenario's write to `gate` (the one at `at`, when it writes the gate more than
              // once) answers `result`
    Read,     // a read of `gate` in the window answers `result`, and the value and flags given
    Outage,   // `rtu` is seen failing (its first communication error) in the window and is back (a
              // value of one of its gates again) by its end
    Alarm,    // an alarm for `gate` reaches the host in the window, with the value given and, when
              // `stamp` is given, with that RTU time stamp
    Rbe,      // RBE reports hand at least `count` values to `gate`, or to the gates of `rtu`, in
              // the window, with the value given
    Relearn,  // every plain gate of `rtu` reads done in the window, and none of the RTU's replies
              // in the window refuses an element: the gates go by MSDs the RTU knows
  };
  Kind kind = Kind::Read;
  std::size_t line = 0;  // its place in the plant file, to name it
  std::uint64_t after = 0;
  std::optional<std::uint64_t> by;
  std::optional<std::uint64_t> at;  // Write: the scheduled time of the write meant
  std::optional<std::int32_t> gate;
  std::string rtu;
  std::optional<std::int32_t> result;  // the host's result code: 0, 1 or 2
  std::optional<double> value;         // as the RTU sent it (a read's cell, a report's raw value)
  std::optional<double> hostValue;     // as the host took it (cooked)
  std::optional<std::string> flags;    // exactly these of the letters M, A, C, Q are set
  std::optional<RtuStamp> stamp;
  std::uint32_t count = 1;
  // Read, Alarm, Rbe: the expectation holds when nothing in the window is as described (no read
  // answers so, no alarm or RBE value lands so): what must never happen, such as a value on
  // another signal's gate.
  bool never = false;
  std::string note;  // why it matters, in the plant author's words
};

struct Plant {
  sim::NetworkTiming timing;
  sim::CivilTime startTime;
  std::uint16_t netFileVersion = 1;
  DriverSettings driver;
  std::vector<sim::RtuConfig> rtus;
  std::vector<host::GateDefinition> gates;
  std::vector<sim::ScenarioEvent> scenario;
  std::vector<Expectation> expectations;
};

// The longest gate address text the driver compiles.
inline constexpr std::size_t MAX_ADDRESS = 28;
// The largest gate id a host's records carry: 16 bits. Ids above the driver's gate table (32768
// and more) stay allowed, so that the driver's own refusal of them can be seen.
inline constexpr std::int32_t MAX_GATE_ID = 0xFFFF;

// A mistake in a plant, and what it concerns, so that a file loader can name its line.
struct Problem {
  enum class Part { Network, Rtu, Signal, Gate, Event, Expectation };
  std::string message;
  Part part = Part::Network;
  std::size_t index = 0;   // the RTU, gate, event or expectation
  std::size_t signal = 0;  // the signal within the RTU
};

// The first mistake of a plant: duplicate RTU names or addresses, duplicate signal names or MSDs
// in an RTU, signal names that are not three-part, duplicate gate ids, gate addresses that are
// empty or over MAX_ADDRESS characters, gate types other than analog (3) and logical (6),
// scenario events that name no RTU or signal of the plant, gate ids beyond MAX_GATE_ID,
// expectations that name no gate, RTU or scenario write of the plant or ask for nothing.
std::optional<Problem> checkPlant(const Plant& plant);

// The text of "dedADO.int" for the plant's driver settings.
std::string configFileText(const Plant& plant);

// A simulated network holding the plant's RTUs, with its scenario scheduled.
std::shared_ptr<sim::Network> buildNetwork(const Plant& plant);

// Defines the plant's gates in the host stand-in, builds the network and makes it the OpenBSI
// stand-in's backend. Returns the network for the test or the demo to steer.
std::shared_ptr<sim::Network> install(const Plant& plant);

}  // namespace standin::plant
