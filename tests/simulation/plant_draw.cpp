/*
 * Draws a random simulation case from a seed: one plant, or with chance 25 two runs whose second
 * plant is derived from the first. A plant gets network timing and a start time, driver settings,
 * RTUs with signals, gates that address them in plain, bit, block, poll and time-sync forms, and a
 * scenario of events sorted by time. drawPlant splits its generator into four before drawing
 * anything and must draw in order, because gates pick RTUs and signals and the scenario picks
 * RTUs, signals and gates. Many draws include values or texts that the driver or the plant must
 * refuse.
 */
#include "plant_draw.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "openbsi/malformed.h"
#include "seeded_random.h"

namespace dedado::simulation {

namespace {

using standin::host::GateDefinition;
using standin::plant::Plant;
using standin::sim::RtuConfig;
using standin::sim::ScenarioEvent;
using standin::sim::Signal;
using Action = ScenarioEvent::Action;

// Address texts longer than this are never kept: addPlain falls back to the exact names, addBit
// adds nothing, and drawSuccessor leaves the gate where it was.
constexpr std::size_t MAX_ADDRESS = standin::plant::MAX_ADDRESS;
constexpr std::int32_t GATE_TYPE_ANALOG = 3;
constexpr std::int32_t GATE_TYPE_LOGICAL = 6;

// The cast to unsigned char comes before std::toupper because a negative char is outside its
// domain; lower does the same with std::tolower.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A float the plant file writes and reads back exactly: a quarter-step value, now and then a
// value with every bit of its mantissa in use.
float drawValue(SeededRandom& random, float around = 0.0f) {
  if (random.chance(10)) {
    return around + static_cast<float>(random.unit() * 2000.0 - 1000.0);
  }
  // Dividing an integer by 4 gives quarter steps: a draw of -7 gives -1.75, a value a float holds
  // exactly.
  return around + static_cast<float>(random.between(-4000, 4000)) / 4.0f;
}

std::string drawRtuName(SeededRandom& random, const std::set<std::string>& taken) {
  static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Retries until the name is neither taken nor "QQQQ", which addPlain and addPoll write to name
  // an absent RTU.
  for (;;) {
    // A letter comes first, then letters or digits up to the drawn length, e.g. "K7Z".
    const auto length = static_cast<std::size_t>(random.between(1, 4));
    std::string name(1, letters[random.below(letters.size())]);
    while (name.size() < length) name += characters[random.below(characters.size())];
    // Four Q stands for an RTU no plant has.
    if (!taken.contains(name) && name != "QQQQ") return name;
  }
}

std::uint16_t drawRtuAddress(SeededRandom& random, const std::set<std::uint16_t>& taken) {
  for (;;) {
    std::uint16_t address = 0;
    // Out of 100 rolls, 4 give 1, 4 give 0xFFFE, 3 give 0, 3 give 0xFFFF, 50 give a small address
    // from 2 to 300 and 36 give any address from 2 to 0xFFFD.
    const auto roll = random.below(100);
    if (roll < 4) {
      address = 1;
    } else if (roll < 8) {
      address = 0xFFFE;
    } else if (roll < 11) {
      address = 0;  // the driver refuses it
    } else if (roll < 14) {
      address = 0xFFFF;  // likewise
    } else if (roll < 64) {
      address = static_cast<std::uint16_t>(random.between(2, 300));
    } else {
      address = static_cast<std::uint16_t>(random.between(2, 0xFFFD));
    }
    // A taken address is drawn again, so each of the four fixed values serves at most one RTU of
    // the plant.
    if (!taken.contains(address)) return address;
  }
}

Signal drawSignal(SeededRandom& random, const std::set<std::string>& names,
                  const std::set<std::uint16_t>& msds) {
  static const std::vector<std::string> first = {"AI", "AO", "DI", "DO", "PV", "TK"};
  static const std::vector<std::string> middle = {"FLOW", "PRESS", "LEVEL", "PUMP", "VALVE",
                                                  "TEMP", "SPEED", "MODE",  "S"};
  static const std::vector<std::string> last = {"PV", "SP", "X", "OUT", "RUN", "Y"};
  Signal signal;
  // Names look like "DI.PUMP12.RUN"; uniqueness is checked on the upper-cased name, so no two
  // signals of an RTU differ only in case.
  do {
    signal.name = random.pick(first) + "." + random.pick(middle) +
                  std::to_string(random.between(1, 30)) + "." + random.pick(last);
  } while (names.contains(upper(signal.name)));
  // MSDs are unique within the RTU, 0 and 0xFFFF included; the common case picks a bucket from 0
  // to 3 and an offset from 1 to 24, so 2 and 7 give 0x207.
  do {
    const auto roll = random.below(100);
    if (roll < 2) {
      signal.msd = 0;  // the driver's "not learnt"
    } else if (roll < 4) {
      signal.msd = 0xFFFF;  // what the receive buffer's fill reads as
    } else {
      // Few buckets of 0x100: a rebuilt database (every MSD 0x100 higher) puts signals at MSDs
      // that others held before.
      signal.msd = static_cast<std::uint16_t>(random.between(0, 3) * 0x100 + random.between(1, 24));
    }
  } while (msds.contains(signal.msd));
  signal.analog = random.chance(60);
  // A logical signal holds only 0 or 1.
  signal.value = signal.analog ? drawValue(random) : (random.chance(50) ? 1.0f : 0.0f);
  signal.m = random.chance(15);
  signal.a = random.chance(10);
  signal.c = random.chance(10);
  signal.q = random.chance(15);
  signal.readOnly = random.chance(6);
  signal.inhibited = random.chance(8);
  // Only analog signals get limits: the high one 1 to 200 above the value, the low one 1 to 200
  // below, each optional.
  if (signal.analog && random.chance(35)) {
    if (random.chance(70))
      signal.highLimit = signal.value + static_cast<float>(random.between(1, 200));
    if (random.chance(60))
      signal.lowLimit = signal.value - static_cast<float>(random.between(1, 200));
  }
  // alarmOnChange is drawn only for logical signals and keeps its default otherwise.
  if (!signal.analog) signal.alarmOnChange = random.chance(35);
  return signal;
}

RtuConfig drawRtu(SeededRandom& random, std::set<std::string>& names,
                  std::set<std::uint16_t>& addresses, std::size_t signals) {
  RtuConfig rtu;
  // The name and address go into sets shared by all the plant's RTUs, so each RTU gets its own;
  // signal names and MSDs are unique only within this RTU.
  rtu.name = drawRtuName(random, names);
  names.insert(rtu.name);
  rtu.address = drawRtuAddress(random, addresses);
  addresses.insert(rtu.address);
  const auto roll = random.below(100);
  // Out of 100 rolls, 70 give a version from 1 to 20, 10 give 0xFFFF and 20 give any version from
  // 1 to 0xFFFF, so 0 is never drawn here.
  rtu.dbVersion = roll < 70   ? static_cast<std::uint16_t>(random.between(1, 20))
                  : roll < 80 ? std::uint16_t{0xFFFF}
                              : static_cast<std::uint16_t>(random.between(1, 0xFFFF));
  rtu.options.rbeRunning = random.chance(45);
  // A multiple of 10 from 0 to 200.
  rtu.options.rbeRate = static_cast<std::uint16_t>(random.between(0, 20) * 10);
  rtu.options.rbeNames = random.chance(65);
  rtu.options.alarmStatus = random.chance(80);
  rtu.options.alarmUntimed = random.chance(20);
  std::set<std::string> signalNames;
  std::set<std::uint16_t> msds;
  for (std::size_t s = 0; s < signals; ++s) {
    Signal signal = drawSignal(random, signalNames, msds);
    signalNames.insert(upper(signal.name));
    msds.insert(signal.msd);
    rtu.signals.push_back(signal);
  }
  return rtu;
}

// The driver's configuration file: mostly the plain settings, now and then written out by hand
// with its traps (keywords in lower case, "ON" found anywhere, a rate read from the second
// character after "ON", a rate out of range, a bare "RBE=ON").
void drawDriver(SeededRandom& random, Plant& plant) {
  // This branch sets the fields directly; rbeRateSeconds keeps its default when its chance fails.
  if (random.chance(65)) {
    plant.driver.alarms = random.chance(75);
    plant.driver.rbe = random.chance(75);
    if (random.chance(85))
      plant.driver.rbeRateSeconds = static_cast<std::int32_t>(
          random.chance(70) ? random.between(0, 5) : random.between(6, 30));
    return;
  }
  const std::vector<std::string> lines = {
      "ALARM=ON",  "alarm=on",     "ALARM=NONE",   "ALARM=OFF",        "RBE=ON,2",    "RBE=ON,10",
      "RBE=ON 30", "RBE=ON",       "RBE = ON : 3", "RBE=OFF;ALARM=ON", "RBE=ON,7000", "RBE=ON,-5",
      "rbe=on,5",  "\tRBE=ON,1\t", "RBE=ON5",      "ALARM=ON RBE=ON,4"};
  std::string text;
  const auto count = random.between(1, 3);
  // One to three lines, repeats allowed, each ending in a newline; alarms and rbe keep their
  // defaults in this branch.
  for (std::int64_t i = 0; i < count; ++i) text += random.pick(lines) + "\n";
  plant.driver.fileText = text;
}

// plainGates holds indices rather than pointers because plant.gates grows by push_back and may
// reallocate; ids keeps every gate id of the plant distinct.
struct GateDraw {
  Plant& plant;
  SeededRandom& random;
  std::set<std::int32_t> ids;
  std::vector<std::size_t> plainGates;  // indices into plant.gates
  std::int32_t nextId = 0;

  std::int32_t drawId() {
    for (;;) {
      std::int32_t id = 0;
      // Out of 100 rolls, 72 take the next id, 18 first skip 2 to 40 ids (nextId 10 with a skip of
      // 5 gives 15 and leaves 16), 7 take any id up to 32767 and 3 take one above it. A collision
      // draws again, and since nextId grows on each consecutive draw, the loop ends.
      const auto roll = random.below(100);
      if (roll < 72) {
        id = nextId++;
      } else if (roll < 90) {
        nextId += static_cast<std::int32_t>(random.between(2, 40));
        id = nextId++;
      } else if (roll < 97) {
        id = static_cast<std::int32_t>(random.between(0, 32767));
      } else {
        id = static_cast<std::int32_t>(random.between(32768, 65535));  // refused by the driver
      }
      if (ids.insert(id).second) return id;
    }
  }

  void add(std::string address, std::int32_t type) {
    GateDefinition gate;
    gate.id = drawId();
    gate.name = "G" + std::to_string(gate.id);
    gate.address = std::move(address);
    gate.type = type;
    // With chance 8, the gate gets a scale in halves from 0.5 to 4 and an offset from -10 to 10;
    // other gates keep the defaults.
    if (random.chance(8)) {
      gate.scale = static_cast<double>(random.between(1, 8)) / 2.0;
      gate.offset = static_cast<double>(random.between(-10, 10));
    }
    plant.gates.push_back(gate);
  }

  void addPlain() {
    const RtuConfig& rtu = random.pick(plant.rtus);
    const Signal& signal = random.pick(rtu.signals);
    std::string name = rtu.name;
    std::string signalName = signal.name;
    // Out of 100 rolls, 81 keep the names as drawn and the rest give the variants below.
    const auto roll = random.below(100);
    if (roll < 8) {
      name = lower(name);  // the driver upper-cases it for OpenBSI
    } else if (roll < 12) {
      signalName = lower(signalName);  // the RTU compares names without regard to case
    } else if (roll < 15) {
      signalName = "XX.NONE.Y";  // no such signal
    } else if (roll < 17) {
      signalName = random.chance(50) ? "AI.FLOW" : "A.B.C.D";  // refused for its dots
    } else if (roll < 19) {
      name = "QQQQ";  // no such RTU (the plant never draws a name of 4 Q)
    }
    std::string address = name + ":" + signalName;
    // A variant too long for MAX_ADDRESS reverts to the RTU's and the signal's own names.
    if (address.size() > MAX_ADDRESS) address = rtu.name + ":" + signal.name;
    // With chance 8, the gate's type disagrees with its signal's kind.
    const bool analog = random.chance(92) ? signal.analog : !signal.analog;
    add(address, analog ? GATE_TYPE_ANALOG : GATE_TYPE_LOGICAL);
    plainGates.push_back(plant.gates.size() - 1);
  }

  void addBit() {
    static const std::string letters = "MACQ";
    std::string letter(1, letters[random.below(4)]);
    if (random.chance(10)) letter = lower(letter);
    std::string plain;
    // Mostly this is an existing plain gate's address exactly as typed, case variants and bad
    // names included, so gateTargets finds a slot for it by exact text.
    if (!plainGates.empty() && random.chance(90)) {
      plain = plant.gates[random.pick(plainGates)].address;
    } else {
      const RtuConfig& rtu = random.pick(plant.rtus);
      plain = rtu.name + ":" + random.pick(rtu.signals).name;  // perhaps no gate has it
    }
    // If the text is too long with its two-character prefix, no gate is added and drawGates simply
    // rolls again.
    if (plain.size() + 2 > MAX_ADDRESS) return;
    add("!" + letter + plain, random.chance(92) ? GATE_TYPE_LOGICAL : GATE_TYPE_ANALOG);
  }

  void addBlock() {
    std::int32_t first = static_cast<std::int32_t>(random.between(0, 32767));
    // Mostly the id of an existing plain gate, otherwise any id up to 32767.
    if (!plainGates.empty() && random.chance(85)) first = plant.gates[random.pick(plainGates)].id;
    const auto roll = random.below(100);
    // The count is 0 in 4 rolls of 100, 36 to 40 in 3, and 1 to 35 otherwise.
    const auto count = roll < 4 ? 0 : roll < 7 ? random.between(36, 40) : random.between(1, 35);
    char text[32];
    // The zero-padded form gives "!B00042 3" for first 42 and count 3, and the other form pads
    // with spaces, giving "!B   42 3". An id above 32767 always takes the zero-padded form.
    if (random.chance(80) || first > 32767) {
      std::snprintf(text, sizeof text, "!B%05d %d", static_cast<int>(first % 100000),
                    static_cast<int>(count));
    } else {
      std::snprintf(text, sizeof text, "!B%5d %d", static_cast<int>(first),
                    static_cast<int>(count));
    }
    add(text, random.chance(70) ? GATE_TYPE_LOGICAL : GATE_TYPE_ANALOG);
  }

  void addPoll(const RtuConfig& rtu) {
    // With chance 5 the name is "QQQQ", an RTU no plant has; gateTargets reads the name only up to
    // the first space, so a trailing " poll" does not change which RTU is named.
    std::string name = random.chance(95) ? rtu.name : std::string("QQQQ");
    if (random.chance(10)) name = lower(name);
    add("!!" + name + (random.chance(20) ? " poll" : ""),
        random.chance(80) ? GATE_TYPE_LOGICAL : GATE_TYPE_ANALOG);
  }
};

void drawGates(SeededRandom& random, Plant& plant) {
  // There are 5 to 60 gates, or 61 to 300, and the first consecutive id is drawn from 0 to 2000.
  const auto total =
      static_cast<std::size_t>(random.chance(60) ? random.between(5, 60) : random.between(61, 300));
  GateDraw draw{plant, random, {}, {}, static_cast<std::int32_t>(random.between(0, 2000))};
  // Poll gates come first, one per RTU with chance 75; if they alone reach `total`, no other gate
  // is drawn.
  for (const auto& rtu : plant.rtus) {
    if (random.chance(75)) draw.addPoll(rtu);
  }
  while (plant.gates.size() < total) {
    const auto roll = random.below(100);
    // Plain gates are forced until one exists, because bit and block gates mostly refer to one.
    if (roll < 68 || draw.plainGates.empty()) {
      draw.addPlain();
    } else if (roll < 80) {
      draw.addBit();
    } else if (roll < 90) {
      draw.addBlock();
    } else if (roll < 95) {
      draw.addPoll(random.pick(plant.rtus));
    } else {
      draw.add("!T", random.chance(80) ? GATE_TYPE_LOGICAL : GATE_TYPE_ANALOG);
    }
  }
}

// The gates whose address names the RTU (a poll, a bit or a plain gate of it), or every gate.
std::vector<const GateDefinition*> gatesOf(const Plant& plant, const RtuConfig* rtu) {
  std::vector<const GateDefinition*> gates;
  for (const auto& gate : plant.gates) {
    if (rtu == nullptr) {
      gates.push_back(&gate);
      continue;
    }
    // Strips the two-character prefix of a '!' text and compares what comes before the first ':'
    // or space, case aside, so "!!abc poll" yields "abc" and matches an RTU named "ABC". Block and
    // time-sync texts never match, because every RTU name starts with a letter.
    std::string text = gate.address;
    if (text.size() > 1 && text[0] == '!') text = text.substr(2);
    const auto end = text.find_first_of(": ");
    if (upper(text.substr(0, end)) == upper(rtu->name)) gates.push_back(&gate);
  }
  return gates;
}

const GateDefinition& drawWrittenGate(SeededRandom& random, const Plant& plant,
                                      const RtuConfig* rtu) {
  auto gates = gatesOf(plant, rtu);
  // An RTU with no gate falls back to all gates. drawGates makes at least five gates, and
  // drawSuccessor erases one only when more than five exist, so the pick always has gates to
  // choose from.
  if (gates.empty()) gates = gatesOf(plant, nullptr);
  std::vector<const GateDefinition*> plain;
  std::vector<const GateDefinition*> special;
  for (const auto* gate : gates) (gate->address[0] != '!' ? plain : special).push_back(gate);
  // When both kinds exist, a plain gate is taken with chance 65.
  if (!plain.empty() && (special.empty() || random.chance(65))) return *random.pick(plain);
  return *random.pick(special);
}

float drawWrittenValue(SeededRandom& random, const GateDefinition& gate) {
  // A logical gate or any '!' gate is written 0 or 1; an analog plain gate takes drawValue.
  if (gate.type == GATE_TYPE_LOGICAL || gate.address[0] == '!') {
    return random.chance(50) ? 1.0f : 0.0f;
  }
  return drawValue(random);
}

ScenarioEvent event(std::uint64_t at, Action action, const std::string& rtu = {}) {
  ScenarioEvent e;
  e.at = at;
  e.action = action;
  e.rtu = rtu;
  return e;
}

// One event at `at` concerning `rtu` (its signals, its gates, its link), now and then one of
// OpenBSI as a whole.
void drawEvent(SeededRandom& random, Plant& plant, const RtuConfig& rtu, std::uint64_t at) {
  const Signal& signal = random.pick(rtu.signals);
  const auto roll = random.below(100);
  // Each band of the 100 rolls picks one action, and the bands narrow toward the rarer faults,
  // with shutdown getting a single roll.
  if (roll < 30) {
    // With chance 85 the gate names this RTU; otherwise it is any gate.
    const GateDefinition& gate = drawWrittenGate(random, plant, random.chance(85) ? &rtu : nullptr);
    ScenarioEvent write = event(at, Action::Write);
    write.gate = gate.id;
    write.value = drawWrittenValue(random, gate);
    plant.scenario.push_back(write);
    if (random.chance(25)) {  // the same gate twice in a row
      write.value = drawWrittenValue(random, gate);
      plant.scenario.push_back(write);
    }
  } else if (roll < 46) {
    ScenarioEvent set = event(at, Action::SetValue, rtu.name);
    set.signal = signal.name;
    // An analog value is drawn near the signal's current value or near zero, each with chance 50.
    set.value = signal.analog ? drawValue(random, random.chance(50) ? signal.value : 0.0f)
                              : (random.chance(50) ? 1.0f : 0.0f);
    plant.scenario.push_back(set);
  } else if (roll < 50) {
    ScenarioEvent bits = event(at, Action::SetBits, rtu.name);
    bits.signal = signal.name;
    for (const char letter : std::string("MACQ")) {
      if (random.chance(30)) bits.bits += letter;
    }
    plant.scenario.push_back(bits);
  } else if (roll < 54) {
    ScenarioEvent alarm = event(at, Action::Alarm, rtu.name);
    alarm.signal = signal.name;
    plant.scenario.push_back(alarm);
  } else if (roll < 62) {
    plant.scenario.push_back(event(at, Action::Offline, rtu.name));
    // With chance 10, no Online follows from this event.
    if (random.chance(90)) {
      plant.scenario.push_back(event(at + static_cast<std::uint64_t>(random.between(200, 15000)),
                                     Action::Online, rtu.name));
    }
  } else if (roll < 66) {
    ScenarioEvent lose = event(at, Action::LoseReplies, rtu.name);
    lose.count = static_cast<std::uint32_t>(random.between(1, 5));
    plant.scenario.push_back(lose);
  } else if (roll < 73) {
    plant.scenario.push_back(event(at, Action::DatabaseChange, rtu.name));
  } else if (roll < 76) {
    plant.scenario.push_back(event(at, Action::Reinit, rtu.name));
  } else if (roll < 79) {
    plant.scenario.push_back(event(at, Action::Restart, rtu.name));
  } else if (roll < 81) {
    ScenarioEvent rer = event(at, Action::Rer, rtu.name);
    // Now and then a code wider than its byte on the wire: the plant must refuse it.
    rer.count = static_cast<std::uint32_t>(random.chance(90) ? random.between(0, 255)
                                                             : random.between(256, 300));
    plant.scenario.push_back(rer);
  } else if (roll < 82) {
    plant.scenario.push_back(event(at, Action::Shutdown));
  } else if (roll < 90) {
    ScenarioEvent malformed = event(at, Action::Malformed, rtu.name);
    const auto& kinds = standin::sim::MALFORMED_KINDS;
    malformed.kind = standin::sim::malformedName(kinds[random.below(std::size(kinds))]);
    const auto gates = gatesOf(plant, &rtu);
    // Mostly one of the RTU's gates; otherwise any 16-bit id, which may name no gate.
    malformed.gate = !gates.empty() && random.chance(75)
                         ? random.pick(gates)->id
                         : static_cast<std::int32_t>(random.between(0, 0xFFFF));
    if (random.chance(60)) malformed.signal = signal.name;
    plant.scenario.push_back(malformed);
  } else if (roll < 93) {
    ScenarioEvent failures = event(at, Action::ReceiveFailures);
    failures.count = static_cast<std::uint32_t>(random.between(1, 300));
    failures.code = random.pick(std::vector<std::int32_t>{-3, -1, 3, 7, -200});
    plant.scenario.push_back(failures);
  } else {
    ScenarioEvent failures = event(at, Action::SendFailures);
    failures.count = static_cast<std::uint32_t>(random.between(1, 40));
    // -105 is listed twice, so it is picked twice as often as each other code.
    failures.code = random.pick(std::vector<std::int32_t>{-105, -105, -118, -1, -3});
    plant.scenario.push_back(failures);
  }
}

// Events spread over the run, and episodes: several events on one RTU within a few seconds, so
// that faults meet each other (an outage during a poll, a rebuild while a write waits, a report
// right after a restart).
void drawScenario(SeededRandom& random, Plant& plant, std::uint64_t lengthMs) {
  const auto last = static_cast<std::int64_t>(lengthMs);
  // There are 1 to 20 background events, at any time from 1000 ms to the run's length.
  const auto background = random.between(1, 20);
  for (std::int64_t i = 0; i < background; ++i) {
    drawEvent(random, plant, random.pick(plant.rtus),
              static_cast<std::uint64_t>(random.between(1000, last)));
  }
  const auto episodes = random.between(1, 5);
  for (std::int64_t e = 0; e < episodes; ++e) {
    const RtuConfig& rtu = random.pick(plant.rtus);
    const auto start = random.between(1000, last);
    const auto events = random.between(2, 8);
    for (std::int64_t i = 0; i < events; ++i) {
      // An episode starting near the end can place events up to 8000 ms past `lengthMs`.
      const auto at = static_cast<std::uint64_t>(start + random.between(0, 8000));
      // An episode writes more and rebuilds more: a write meets a rebuild, an outage, a report.
      const auto focus = random.below(100);
      if (focus < 25) {
        const GateDefinition& gate = drawWrittenGate(random, plant, &rtu);
        ScenarioEvent write = event(at, Action::Write);
        write.gate = gate.id;
        write.value = drawWrittenValue(random, gate);
        plant.scenario.push_back(write);
      } else if (focus < 32) {
        plant.scenario.push_back(event(at, Action::DatabaseChange, rtu.name));
      } else {
        drawEvent(random, plant, rtu, at);
      }
    }
  }
  // stable_sort keeps events of equal time in the order they were drawn, so a gate written twice
  // at one instant keeps its two values in order.
  std::stable_sort(plant.scenario.begin(), plant.scenario.end(),
                   [](const auto& a, const auto& b) { return a.at < b.at; });
}

void drawNetwork(SeededRandom& random, Plant& plant) {
  const auto latency = random.below(100);
  // Out of 100 rolls, 72 give 20 ms, 12 give 1 to 300 ms, 10 give 5010 to 6500 ms and 6 give 0.
  plant.timing.replyLatency =
      latency < 72   ? 20
      : latency < 84 ? static_cast<std::uint32_t>(random.between(1, 300))
      : latency < 94
          ? static_cast<std::uint32_t>(random.between(5010, 6500))  // writes give up first
          : 0;
  // Each of these timing fields keeps its default unless its own chance comes up.
  if (random.chance(20))
    plant.timing.timeout = static_cast<std::uint32_t>(random.between(500, 9000));
  if (random.chance(20))
    plant.timing.timeSyncDelay = static_cast<std::uint32_t>(random.between(0, 4000));
  if (random.chance(30))
    plant.timing.returnBuffers = static_cast<std::size_t>(random.between(1, 12));
  if (random.chance(15)) {
    // Days stop at 28, so every drawn month has the day.
    plant.startTime = {
        static_cast<int>(random.between(1977, 2099)), static_cast<int>(random.between(1, 12)),
        static_cast<int>(random.between(1, 28)),      static_cast<int>(random.between(0, 23)),
        static_cast<int>(random.between(0, 59)),      static_cast<int>(random.between(0, 59))};
  } else {
    plant.startTime = {2025, 3, 1, 8, 0, 0};
  }
  plant.netFileVersion = static_cast<std::uint16_t>(random.between(0, 3));
}

Plant drawPlant(SeededRandom& random, std::uint64_t lengthMs) {
  Plant plant;
  // All four splits are taken before any draw, and the network generator serves both drawNetwork
  // and drawDriver.
  SeededRandom network = random.split();
  SeededRandom rtus = random.split();
  SeededRandom gates = random.split();
  SeededRandom scenario = random.split();
  drawNetwork(network, plant);
  drawDriver(network, plant);
  std::set<std::string> names;
  std::set<std::uint16_t> addresses;
  // A plant has 1 to 4 RTUs with chance 55, otherwise 5 to 16, each with 1 to 20 signals, so a
  // pick among an RTU's signals always has one.
  const auto rtuCount = rtus.chance(55) ? rtus.between(1, 4) : rtus.between(5, 16);
  for (std::int64_t r = 0; r < rtuCount; ++r) {
    plant.rtus.push_back(
        drawRtu(rtus, names, addresses, static_cast<std::size_t>(rtus.between(1, 20))));
  }
  drawGates(gates, plant);
  drawScenario(scenario, plant, lengthMs);
  return plant;
}

// The plant of the second run: the same network addresses, mostly the same RTUs and gates, but
// another plant all the same: RTUs back at another database version, signals at other MSDs or
// renamed, gates moved to other signals or RTUs, a new scenario.
Plant drawSuccessor(SeededRandom& random, const Plant& before, std::uint64_t lengthMs) {
  // A copy of the first plant: names, addresses, timing and driver carry over, and only the
  // scenario is redrawn from empty.
  Plant plant = before;
  plant.scenario.clear();
  for (auto& rtu : plant.rtus) {
    // Most keep the database the first run began with (what the first run saved after a rebuild
    // is then stale); a quarter have another one: the same signals, their MSDs shuffled, under a
    // version of its own (an RTU's database version names one database).
    if (random.chance(25)) {
      // The sum wraps in 16 bits, and a wrap to 0 becomes 1: 65000 plus 536 gives 0, then 1.
      rtu.dbVersion = static_cast<std::uint16_t>(rtu.dbVersion + random.between(1000, 2000));
      if (rtu.dbVersion == 0) rtu.dbVersion = 1;
      std::vector<std::uint16_t> msds;
      for (const auto& s : rtu.signals) msds.push_back(s.msd);
      // A Fisher-Yates shuffle, so the RTU keeps the same set of MSDs and they stay unique.
      for (std::size_t i = msds.size(); i > 1; --i) std::swap(msds[i - 1], msds[random.below(i)]);
      for (std::size_t i = 0; i < msds.size(); ++i) rtu.signals[i].msd = msds[i];
    }
    for (auto& signal : rtu.signals) {
      // With chance 10, an analog value is redrawn or a logical one is flipped between 0 and 1.
      if (random.chance(10)) signal.value = signal.analog ? drawValue(random) : 1.0f - signal.value;
    }
  }
  // Gates that move to another signal of their RTU, or another RTU.
  for (auto& gate : plant.gates) {
    // Only plain gates move, each with chance 20, to exact names; a too-long address leaves the
    // gate where it was.
    if (gate.address[0] == '!' || !random.chance(20)) continue;
    const RtuConfig& rtu = random.pick(plant.rtus);
    const std::string address = rtu.name + ":" + random.pick(rtu.signals).name;
    if (address.size() <= MAX_ADDRESS) gate.address = address;
  }
  // With chance 30, one gate is erased when more than five exist; this happens before the scenario
  // is drawn, so new writes pick from the remaining gates.
  if (random.chance(30) && plant.gates.size() > 5) {
    plant.gates.erase(plant.gates.begin() +
                      static_cast<std::ptrdiff_t>(random.below(plant.gates.size())));
  }
  // Bit gates must still name a plain gate's address as typed, or be refused; either is fine.
  drawScenario(random, plant, lengthMs);
  // Writes of gates that no longer exist go.
  std::set<std::int32_t> ids;
  for (const auto& gate : plant.gates) ids.insert(gate.id);
  // Only Write events are filtered; other events that carry a gate id, such as Malformed, stay.
  std::erase_if(plant.scenario, [&](const ScenarioEvent& e) {
    return e.action == Action::Write && !ids.contains(e.gate);
  });
  return plant;
}

}  // namespace

SimCase drawCase(std::uint64_t seed) {
  SeededRandom random(seed);
  SimCase drawn;
  drawn.seed = seed;
  const bool twoRuns = random.chance(25);
  // A run lasts 15 to 40 s with chance 60, otherwise 41 to 90 s, returned in milliseconds.
  const auto length = [&] {
    return static_cast<std::uint64_t>(random.chance(60) ? random.between(15, 40)
                                                        : random.between(41, 90)) *
           1000;
  };
  SeededRandom first = random.split();
  if (twoRuns) {
    // Each call of length() draws anew: the first run gets half of one drawn length (30 s gives
    // 15000 ms), and the second run gets a length of its own.
    drawn.runs.push_back(drawPlant(first, length() / 2));
    SeededRandom second = random.split();
    drawn.runs.push_back(drawSuccessor(second, drawn.runs.back(), length()));
  } else {
    drawn.runs.push_back(drawPlant(first, length()));
  }
  return drawn;
}

}  // namespace dedado::simulation
