/*
 * Turns TOML text into a Plant. parsePlant parses the text with toml++, then PlantReader walks
 * each top-level section and hands every key to a typed reader that checks its type and range,
 * recording the source region of each RTU, signal, gate, event and expectation table as it goes.
 * The reader keeps only the first mistake, but still returns a plant built partly from fallback
 * values, so the error must be checked before the plant is used. Only when reading found nothing
 * does checkPlant run, and its Problem is mapped back to the recorded table's place. loadPlantFile
 * reads a whole file and passes its text on with the path as the name.
 */
#include "plant/plant_file.h"

#include <toml++/toml.h>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

namespace standin::plant {

namespace {

using Action = sim::ScenarioEvent::Action;

// Maps each event's action word to its scenario action; built once on first use and shared by
// every reader. A word missing here is refused by readEvent.
const std::map<std::string, Action>& actions() {
  static const std::map<std::string, Action> table{
      {"set", Action::SetValue},
      {"bits", Action::SetBits},
      {"alarm", Action::Alarm},
      {"offline", Action::Offline},
      {"online", Action::Online},
      {"lose_replies", Action::LoseReplies},
      {"database_change", Action::DatabaseChange},
      {"reinit", Action::Reinit},
      {"rer", Action::Rer},
      {"shutdown", Action::Shutdown},
      {"write", Action::Write},
      {"restart", Action::Restart},
      {"malformed", Action::Malformed},
      {"receive_failures", Action::ReceiveFailures},
      {"send_failures", Action::SendFailures},
  };
  return table;
}

// Reads the document into a plant; keeps the first mistake with its place in the file.
class PlantReader {
 public:
  // `file` heads every message: the path, or the sourceName given to parsePlant.
  explicit PlantReader(std::string file) : file_(std::move(file)) {}

  // Empty while no mistake was found; read returns a plant either way, so its caller must test
  // this first.
  const std::string& error() const { return error_; }

  // Only the first failure met is kept and later ones are dropped, so one message comes out
  // however many mistakes there are. The form is file:line:column: message, taken from the start
  // of the TOML source region.
  void fail(const toml::source_region& where, const std::string& message) {
    if (!error_.empty()) return;
    error_ = file_ + ":" + std::to_string(where.begin.line) + ":" +
             std::to_string(where.begin.column) + ": " + message;
  }

  // Each table of a [[...]] array has its source region pushed in step with the matching plant
  // vector, so index i of rtuLines_ and plant.rtus name the same table; placeOf relies on this.
  Plant read(const toml::table& root) {
    Plant plant;
    for (auto&& [key, node] : root) {
      const std::string name(key.str());
      if (name == "network") {
        if (const auto* table = asTable(node, name)) readNetwork(*table, plant);
      } else if (name == "driver") {
        if (const auto* table = asTable(node, name)) readDriver(*table, plant.driver);
      } else if (name == "rtu") {
        eachTable(node, name, [&](const toml::table& t) {
          rtuLines_.push_back(t.source());
          // Opens this RTU's signal list before readRtu runs, because readSignal's regions are
          // appended to signalLines_.back().
          signalLines_.emplace_back();
          plant.rtus.push_back(readRtu(t));
        });
      } else if (name == "gate") {
        eachTable(node, name, [&](const toml::table& t) {
          gateLines_.push_back(t.source());
          plant.gates.push_back(readGate(t));
        });
      } else if (name == "event") {
        eachTable(node, name, [&](const toml::table& t) {
          eventLines_.push_back(t.source());
          plant.scenario.push_back(readEvent(t));
        });
      } else if (name == "expect") {
        eachTable(node, name, [&](const toml::table& t) {
          expectLines_.push_back(t.source());
          plant.expectations.push_back(readExpectation(t));
        });
      } else {
        fail(key.source(), "unknown section '" + name + "'");
      }
    }
    // checkPlant only sees plants that read without a mistake, so it never judges the fallback
    // values an earlier refusal left behind. A Network problem has no recorded table and gets an
    // empty region from placeOf.
    if (error_.empty()) {
      if (auto problem = checkPlant(plant)) fail(placeOf(*problem), problem->message);
    }
    return plant;
  }

 private:
  // On a section that is not a table, such as `network = 5`, fails and returns null; the caller
  // then skips the section.
  const toml::table* asTable(const toml::node& node, const std::string& name) {
    if (const auto* table = node.as_table()) return table;
    fail(node.source(), "'" + name + "' must be a table");
    return nullptr;
  }

  // Accepts only an array of tables, which is what [[name]] produces; a single [name] table is
  // refused at its own place.
  template <typename F>
  void eachTable(const toml::node& node, const std::string& name, F&& handle) {
    const auto* array = node.as_array();
    if (array == nullptr) {
      fail(node.source(), "'" + name + "' must be written as [[" + name + "]] tables");
      return;
    }
    // Elements that are not tables are refused one by one while the table elements around them are
    // still handed on.
    for (const auto& element : *array) {
      if (const auto* table = element.as_table()) {
        handle(*table);
      } else {
        std::string text = "'";
        text.append(name).append("' must be written as [[").append(name).append("]] tables");
        fail(element.source(), text);
      }
    }
  }

  // Calls `handle` for every key of the table, refusing those not listed.
  template <typename F>
  void eachKey(const toml::table& table, const std::string& section,
               std::initializer_list<std::string_view> known, F&& handle) {
    // An unknown key is reported but the walk goes on, so the known keys beside it are still read.
    for (auto&& [key, node] : table) {
      if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
        fail(key.source(), "unknown key '" + std::string(key.str()) + "' in " + section);
        continue;
      }
      handle(key.str(), node);
    }
  }

  // Reads an exact TOML integer within low..high; a float such as 5.0 is not taken, since
  // value_exact does not convert. On a wrong type or range it fails and returns `low`, so every
  // caller's narrowing cast still gets a value that fits: net_file_version = 300 against 0..255
  // fails and yields 0.
  std::int64_t integer(const toml::node& node, std::string_view key, std::int64_t low,
                       std::int64_t high) {
    const auto value = node.value_exact<std::int64_t>();
    if (!value) {
      fail(node.source(), "'" + std::string(key) + "' must be an integer");
      return low;
    }
    if (*value < low || *value > high) {
      fail(node.source(), "'" + std::string(key) + "' is " + std::to_string(*value) + ", outside " +
                              std::to_string(low) + " to " + std::to_string(high));
      return low;
    }
    return *value;
  }

  // Takes a float or an integer; an integer is widened to double, while a float must also be
  // finite, so inf and nan fail. Returns 0.0 on failure.
  double number(const toml::node& node, std::string_view key) {
    if (const auto value = node.value_exact<double>()) {
      if (std::isfinite(*value)) return *value;
    } else if (const auto whole = node.value_exact<std::int64_t>()) {
      return static_cast<double>(*whole);
    }
    fail(node.source(), "'" + std::string(key) + "' must be a finite number");
    return 0.0;
  }

  // Returns false after a failure.
  bool boolean(const toml::node& node, std::string_view key) {
    const auto value = node.value_exact<bool>();
    if (!value) fail(node.source(), "'" + std::string(key) + "' must be true or false");
    return value.value_or(false);
  }

  // Returns the empty string after a failure.
  std::string text(const toml::node& node, std::string_view key) {
    const auto value = node.value_exact<std::string>();
    if (!value) fail(node.source(), "'" + std::string(key) + "' must be a string");
    return value.value_or("");
  }

  // "analog" or "logical" (or the host's type numbers 3 and 6): true for analog.
  bool analogType(const toml::node& node, std::string_view key) {
    // Any other number, any other word, or another TOML type falls through to the failure, which
    // returns analog.
    if (const auto number = node.value_exact<std::int64_t>()) {
      if (*number == 3 || *number == 6) return *number == 3;
    } else if (const auto name = node.value_exact<std::string>()) {
      if (*name == "analog" || *name == "logical") return *name == "analog";
    }
    fail(node.source(), "bad " + std::string(key) + R"(: must be "analog" or "logical")");
    return true;
  }

  // Upper-cases in place, so "mq" reads as "MQ". The check stops at the first letter outside M, A,
  // C and Q and returns the text as it stands; callers test letters with find, so a repeat such as
  // "MM" is accepted and an empty string sets none.
  std::string bits(const toml::node& node, std::string_view key) {
    std::string value = text(node, key);
    for (char& c : value) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (c != 'M' && c != 'A' && c != 'C' && c != 'Q') {
        fail(node.source(), "'" + std::string(key) + "' may hold only the letters M, A, C and Q");
        break;
      }
    }
    return value;
  }

  // Every millisecond value is capped at one day, 86,400,000 ms, and the timeout must be at least
  // 1. Keys left out keep the Plant's defaults.
  void readNetwork(const toml::table& table, Plant& plant) {
    eachKey(table, "[network]",
            {"latency_ms", "timeout_ms", "time_sync_ms", "return_buffers", "start_time",
             "net_file_version"},
            [&](std::string_view key, const toml::node& node) {
              constexpr std::int64_t day = 86'400'000;
              if (key == "latency_ms") {
                plant.timing.replyLatency = static_cast<std::uint32_t>(integer(node, key, 0, day));
              } else if (key == "timeout_ms") {
                plant.timing.timeout = static_cast<std::uint32_t>(integer(node, key, 1, day));
              } else if (key == "time_sync_ms") {
                plant.timing.timeSyncDelay = static_cast<std::uint32_t>(integer(node, key, 0, day));
              } else if (key == "return_buffers") {
                plant.timing.returnBuffers =
                    static_cast<std::size_t>(integer(node, key, 0, 1'000'000));
              } else if (key == "net_file_version") {
                // The driver's requests carry it in one byte of their header.
                plant.netFileVersion = static_cast<std::uint16_t>(integer(node, key, 0, 0xFF));
              } else if (key == "start_time") {
                // Only a TOML date-time without an offset is taken: a plain date or time gives no
                // date-time node and is refused, as is one with an offset. Seconds are kept;
                // fractions of a second are dropped.
                const auto* stamp = node.as_date_time();
                if (stamp == nullptr || stamp->get().offset) {
                  fail(node.source(),
                       "'start_time' must be a local date and time, such as 2025-03-01T08:00:00");
                  return;
                }
                const auto& value = stamp->get();
                if (value.date.year < 1977 || value.date.year > 2099) {
                  fail(node.source(), "'start_time' must lie in the years 1977 to 2099");
                  return;
                }
                plant.startTime = {value.date.year, value.date.month,  value.date.day,
                                   value.time.hour, value.time.minute, value.time.second};
              }
            });
  }

  // Here rbe_rate is kept in seconds, 0 to 6553, as given; readRtu's RTU rate is stored in tenths.
  void readDriver(const toml::table& table, DriverSettings& driver) {
    eachKey(table, "[driver]", {"alarms", "rbe", "rbe_rate", "file_text"},
            [&](std::string_view key, const toml::node& node) {
              if (key == "file_text") driver.fileText = text(node, key);
              if (key == "alarms") driver.alarms = boolean(node, key);
              if (key == "rbe") driver.rbe = boolean(node, key);
              if (key == "rbe_rate") {
                driver.rbeRateSeconds = static_cast<std::int32_t>(integer(node, key, 0, 6553));
              }
            });
  }

  // Name and address are required. hasAddress records presence separately because 0 is a readable
  // address value, so the field itself cannot mark absence.
  sim::RtuConfig readRtu(const toml::table& table) {
    sim::RtuConfig rtu;
    bool hasAddress = false;
    eachKey(table, "[[rtu]]",
            {"name", "address", "db_version", "rbe", "rbe_rate", "rbe_names", "alarm_status",
             "alarm_untimed", "signal"},
            [&](std::string_view key, const toml::node& node) {
              if (key == "name") rtu.name = text(node, key);
              if (key == "address") {
                // 0 and 0xFFFF name no RTU the driver serves: it refuses them itself.
                rtu.address = static_cast<std::uint16_t>(integer(node, key, 0, 0xFFFF));
                hasAddress = true;
              }
              if (key == "db_version") {
                rtu.dbVersion = static_cast<std::uint16_t>(integer(node, key, 1, 0xFFFF));
              }
              if (key == "rbe") rtu.options.rbeRunning = boolean(node, key);
              // Seconds are stored times ten; the cap of 6553 keeps the product inside 16 bits:
              // 6553 * 10 = 65530, while 6554 would give 65540.
              if (key == "rbe_rate") {
                rtu.options.rbeRate = static_cast<std::uint16_t>(integer(node, key, 0, 6553) * 10);
              }
              if (key == "rbe_names") rtu.options.rbeNames = boolean(node, key);
              if (key == "alarm_status") rtu.options.alarmStatus = boolean(node, key);
              if (key == "alarm_untimed") rtu.options.alarmUntimed = boolean(node, key);
              // Signals are read inside this call; signalLines_.back() is the list read() opened
              // for this RTU.
              if (key == "signal") {
                eachTable(node, "rtu.signal", [&](const toml::table& t) {
                  signalLines_.back().push_back(t.source());
                  rtu.signals.push_back(readSignal(t));
                });
              }
            });
    if (rtu.name.empty()) fail(table.source(), "[[rtu]] needs a name");
    if (!hasAddress) fail(table.source(), "[[rtu]] needs an address");
    return rtu;
  }

  // `value` is held as a node and converted only after all keys, since its meaning depends on
  // `type`, which the table may hand over later. hasMsd is kept apart because 0 is a valid MSD.
  sim::Signal readSignal(const toml::table& table) {
    sim::Signal signal;
    bool named = false;
    bool hasMsd = false;
    const toml::node* value = nullptr;
    eachKey(
        table, "[[rtu.signal]]",
        {"name", "msd", "type", "value", "bits", "read_only", "inhibited", "low", "high", "alarm"},
        [&](std::string_view key, const toml::node& node) {
          if (key == "name") {
            signal.name = text(node, key);
            named = true;
          }
          if (key == "msd") {
            signal.msd = static_cast<std::uint16_t>(integer(node, key, 0, 0xFFFF));
            hasMsd = true;
          }
          if (key == "type") signal.analog = analogType(node, key);
          if (key == "value") value = &node;
          // Giving `bits` sets each of M, A, C and Q, true when its letter is present and false
          // otherwise.
          if (key == "bits") {
            const auto set = bits(node, key);
            signal.m = set.find('M') != std::string::npos;
            signal.a = set.find('A') != std::string::npos;
            signal.c = set.find('C') != std::string::npos;
            signal.q = set.find('Q') != std::string::npos;
          }
          if (key == "read_only") signal.readOnly = boolean(node, key);
          if (key == "inhibited") signal.inhibited = boolean(node, key);
          if (key == "low") signal.lowLimit = static_cast<float>(number(node, key));
          if (key == "high") signal.highLimit = static_cast<float>(number(node, key));
          if (key == "alarm") signal.alarmOnChange = boolean(node, key);
        });
    // A logical signal takes true/false as 1/0 and any nonzero number as 1, so 2.5 becomes 1.0; an
    // analog signal given true or false fails in number(), which accepts no booleans.
    if (value != nullptr) {
      if (!signal.analog && value->is_boolean()) {
        signal.value = boolean(*value, "value") ? 1.0f : 0.0f;
      } else {
        signal.value = static_cast<float>(number(*value, "value"));
        if (!signal.analog) signal.value = signal.value != 0.0f ? 1.0f : 0.0f;
      }
    }
    if (!named) fail(table.source(), "[[rtu.signal]] needs a name");
    if (!hasMsd) fail(table.source(), "[[rtu.signal]] needs an msd");
    return signal;
  }

  // The id may be any non-negative 32-bit value here; checkPlant later holds it to MAX_GATE_ID.
  // The type is stored as the host's number, 3 or 6.
  host::GateDefinition readGate(const toml::table& table) {
    host::GateDefinition gate;
    bool hasId = false;
    eachKey(table, "[[gate]]", {"id", "name", "address", "type", "scale", "offset"},
            [&](std::string_view key, const toml::node& node) {
              if (key == "id") {
                gate.id = static_cast<std::int32_t>(
                    integer(node, key, 0, std::numeric_limits<std::int32_t>::max()));
                hasId = true;
              }
              if (key == "name") gate.name = text(node, key);
              if (key == "address") gate.address = text(node, key);
              if (key == "type") gate.type = analogType(node, "gate type") ? 3 : 6;
              if (key == "scale") gate.scale = number(node, key);
              if (key == "offset") gate.offset = number(node, key);
            });
    if (!hasId) fail(table.source(), "[[gate]] needs an id");
    return gate;
  }

  sim::ScenarioEvent readEvent(const toml::table& table) {
    sim::ScenarioEvent event;
    bool hasAction = false;
    std::optional<toml::source_region> countSource;
    eachKey(table, "[[event]]",
            {"at", "action", "rtu", "signal", "value", "bits", "count", "gate", "kind", "code"},
            [&](std::string_view key, const toml::node& node) {
              // Seconds are rounded to whole virtual milliseconds: 1.2345 s gives llround(1234.5)
              // = 1235 ms. Anything below 0 or above 1e9 seconds fails with the same message.
              if (key == "at") {
                const double seconds = number(node, key);
                if (seconds < 0 || seconds > 1e9) {
                  fail(node.source(), "'at' must be 0 or more seconds");
                } else {
                  event.at = static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
                }
              }
              if (key == "action") {
                const auto name = text(node, key);
                const auto it = actions().find(name);
                if (it == actions().end()) {
                  fail(node.source(), "unknown action '" + name + "'");
                } else {
                  event.action = it->second;
                  hasAction = true;
                }
              }
              if (key == "rtu") event.rtu = text(node, key);
              if (key == "signal") event.signal = text(node, key);
              if (key == "value") {
                // A boolean value becomes 1 or 0 whatever the signal's type.
                event.value = node.is_boolean() ? (boolean(node, key) ? 1.0f : 0.0f)
                                                : static_cast<float>(number(node, key));
              }
              if (key == "bits") event.bits = bits(node, key);
              if (key == "gate") {
                event.gate = static_cast<std::int32_t>(
                    integer(node, key, 0, std::numeric_limits<std::int32_t>::max()));
              }
              // countSource keeps where `count` was written, so the RER check below can point at
              // that key and skips events that gave no count.
              if (key == "count") {
                event.count = static_cast<std::uint32_t>(integer(node, key, 0, 1'000'000));
                countSource = node.source();
              }
              if (key == "kind") {
                event.kind = text(node, key);
                // The kind must be one that sim::malformedByName recognises; an unrecognised one
                // fails here.
                if (!sim::malformedByName(event.kind)) {
                  fail(node.source(), "unknown kind of malformed message '" + event.kind + "'");
                }
              }
              if (key == "code") {
                event.code = static_cast<std::int32_t>(integer(node, key, -32768, 32767));
              }
            });
    if (!hasAction) fail(table.source(), "[[event]] needs an action");
    // Checked only once every key is read, because `kind` and `action` may come in either order.
    if (hasAction && event.action == Action::Malformed && event.kind.empty()) {
      fail(table.source(), "a malformed event needs a kind");
    }
    // An RER code travels in one byte of the alarm message.
    if (hasAction && event.action == sim::ScenarioEvent::Action::Rer && countSource &&
        event.count > 0xFF) {
      fail(*countSource, "'count' of a 'rer' event is the RER code, 0 to 255 (one byte)");
    }
    return event;
  }

  // Seconds from the start (0 or more), as virtual milliseconds.
  std::uint64_t time(const toml::node& node, std::string_view key) {
    const double seconds = number(node, key);
    if (seconds < 0 || seconds > 1e9) {
      fail(node.source(), "'" + std::string(key) + "' must be 0 or more seconds");
      return 0;
    }
    return static_cast<std::uint64_t>(std::llround(seconds * 1000.0));
  }

  // Milliseconds come from the nanoseconds truncated, so 08:00:08.5004 gives 500. Returns nothing
  // after a failure, which leaves the expectation without a stamp.
  std::optional<RtuStamp> stamp(const toml::node& node) {
    const auto* value = node.as_date_time();
    if (value == nullptr || value->get().offset) {
      fail(node.source(), "'stamp' must be a local date and time, such as 2025-03-01T08:00:08.500");
      return std::nullopt;
    }
    const auto& t = value->get();
    if (t.date.year < 1977 || t.date.year > 2099) {
      fail(node.source(), "'stamp' must lie in the years 1977 to 2099");
      return std::nullopt;
    }
    return RtuStamp{
        {t.date.year, t.date.month, t.date.day, t.time.hour, t.time.minute, t.time.second},
        static_cast<int>(t.time.nanosecond / 1'000'000)};
  }

  // A result word for the kind of expectation: a write is done, refused or failed; a read is
  // done, pending (no value yet) or failed (a communication failure).
  std::optional<std::int32_t> resultCode(const toml::node& node, Expectation::Kind kind) {
    const std::string word = text(node, "result");
    const bool write = kind == Expectation::Kind::Write;
    if (word == "done") return 0;
    if (word == (write ? "refused" : "pending")) return 1;
    if (word == "failed") return 2;
    fail(node.source(), write ? R"('result' of a write must be "done", "refused" or "failed")"
                              : R"('result' of a read must be "done", "pending" or "failed")");
    return std::nullopt;
  }

  // true and false count as 1 and 0; anything else must be a finite number.
  double valueOf(const toml::node& node, std::string_view key) {
    if (node.is_boolean()) return boolean(node, key) ? 1.0 : 0.0;
    return number(node, key);
  }

  // The line is taken from the table's start so that a host can name the expectation. `result` is
  // held as a node until the whole table is read, because its words depend on the kind; without a
  // valid kind it is ignored, the missing kind having already failed.
  Expectation readExpectation(const toml::table& table) {
    using Kind = Expectation::Kind;
    static const std::map<std::string, Kind> kinds{
        {"write", Kind::Write}, {"read", Kind::Read}, {"outage", Kind::Outage},
        {"alarm", Kind::Alarm}, {"rbe", Kind::Rbe},   {"relearn", Kind::Relearn},
    };
    Expectation expect;
    expect.line = table.source().begin.line;
    bool hasKind = false;
    const toml::node* result = nullptr;
    eachKey(table, "[[expect]]",
            {"kind", "gate", "rtu", "at", "after", "by", "result", "value", "host_value", "flags",
             "stamp", "count", "never", "note"},
            [&](std::string_view key, const toml::node& node) {
              if (key == "kind") {
                const auto name = text(node, key);
                const auto it = kinds.find(name);
                if (it == kinds.end()) {
                  fail(node.source(), "unknown kind of expectation '" + name +
                                          "' (write, read, outage, alarm, rbe or relearn)");
                } else {
                  expect.kind = it->second;
                  hasKind = true;
                }
              }
              if (key == "gate") {
                expect.gate = static_cast<std::int32_t>(
                    integer(node, key, 0, std::numeric_limits<std::int32_t>::max()));
              }
              if (key == "rtu") expect.rtu = text(node, key);
              if (key == "at") expect.at = time(node, key);
              if (key == "after") expect.after = time(node, key);
              if (key == "by") expect.by = time(node, key);
              if (key == "result") result = &node;
              if (key == "value") expect.value = valueOf(node, key);
              if (key == "host_value") expect.hostValue = valueOf(node, key);
              if (key == "flags") expect.flags = bits(node, key);
              if (key == "stamp") expect.stamp = stamp(node);
              // At least 1, so an expectation that counts always asks for something.
              if (key == "count") {
                expect.count = static_cast<std::uint32_t>(integer(node, key, 1, 1'000'000));
              }
              if (key == "never") expect.never = boolean(node, key);
              if (key == "note") expect.note = text(node, key);
            });
    if (!hasKind) fail(table.source(), "[[expect]] needs a kind");
    if (result != nullptr && hasKind) expect.result = resultCode(*result, expect.kind);
    return expect;
  }

  // The indices come from checkPlant walking the same plant vectors that were filled in step with
  // these lists, so each one finds its table's region.
  toml::source_region placeOf(const Problem& problem) const {
    switch (problem.part) {
      case Problem::Part::Rtu:
        return rtuLines_.at(problem.index);
      case Problem::Part::Signal:
        return signalLines_.at(problem.index).at(problem.signal);
      case Problem::Part::Gate:
        return gateLines_.at(problem.index);
      case Problem::Part::Event:
        return eventLines_.at(problem.index);
      case Problem::Part::Expectation:
        return expectLines_.at(problem.index);
      case Problem::Part::Network:
        break;
    }
    return {};
  }

  // Name put before each message.
  std::string file_;
  // First failure only; empty while none.
  std::string error_;
  // One region per [[rtu]] table, in plant.rtus order.
  std::vector<toml::source_region> rtuLines_;
  // Per RTU, one region per [[rtu.signal]] table, in signal order.
  std::vector<std::vector<toml::source_region>> signalLines_;
  std::vector<toml::source_region> gateLines_;
  std::vector<toml::source_region> eventLines_;
  std::vector<toml::source_region> expectLines_;
};

}  // namespace

// Syntax errors from toml++ are caught and given the same file:line:column form as the reader's
// own failures. The plant is set only when there is no error; otherwise it stays empty and the
// error is set.
LoadResult parsePlant(std::string_view text, const std::string& sourceName) {
  LoadResult result;
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    result.error = sourceName + ":" + std::to_string(e.source().begin.line) + ":" +
                   std::to_string(e.source().begin.column) + ": " + std::string(e.description());
    return result;
  }
  PlantReader reader(sourceName);
  Plant plant = reader.read(root);
  if (!reader.error().empty()) {
    result.error = reader.error();
    return result;
  }
  result.plant = std::move(plant);
  return result;
}

// Opened in binary mode so the text reaches the parser byte for byte; failing to open and failing
// to read give separate messages.
LoadResult loadPlantFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {std::nullopt, path + ": cannot be opened"};
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return {std::nullopt, path + ": cannot be read"};
  return parsePlant(text.str(), path);
}

}  // namespace standin::plant
