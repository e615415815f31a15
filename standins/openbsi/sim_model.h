#pragma once
// What a simulated RTU holds: its name and network address, its signal database (three-part
// names, MSDs, a database version, analog or logical values with their M, A, C and Q bits and
// alarm settings), and how it reports by exception and raises alarms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin::sim {

struct Signal {
  std::string name;  // three-part name, such as "AI.FLOW.X"
  std::uint16_t msd = 0;
  bool analog = true;
  float value = 0.0f;  // a logical signal is on when its value is not 0
  // Status bits: manual inhibit, alarm inhibit, control inhibit, questionable. A set A bit keeps
  // the signal from raising alarms.
  bool m = false;
  bool a = false;
  bool c = false;
  bool q = false;
  bool readOnly = false;           // every write is refused with the MI refusal
  bool inhibited = false;          // likewise, for a signal under local control
  std::optional<float> lowLimit;   // analog: an alarm when the value crosses it
  std::optional<float> highLimit;  // analog: an alarm when the value crosses it
  bool alarmOnChange = false;      // logical: every change of state is an alarm

  bool on() const { return value != 0.0f; }
};

struct RtuOptions {
  bool rbeRunning = false;      // reports by exception from the start, before any init request
  std::uint16_t rbeRate = 300;  // tenths of a second between two report scans
  bool rbeNames = true;         // report elements carry their signal names
  bool alarmStatus = true;      // alarm records carry a status byte
  bool alarmUntimed = false;    // alarm records ask the host to take them without time stamp
};

struct RtuConfig {
  std::string name;
  std::uint16_t address = 0;
  std::uint16_t dbVersion = 1;
  std::vector<Signal> signals;
  RtuOptions options;
};

// A calendar date and time of the RTUs' clocks at virtual time 0.
struct CivilTime {
  int year = 2025;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Something that happens to the plant at a set virtual time.
struct ScenarioEvent {
  enum class Action {
    SetValue,        // signal takes `value` (a logical: on when not 0)
    SetBits,         // signal's M, A, C, Q bits from `bits` ("MQ": M and Q set, the others clear)
    Alarm,           // signal raises an alarm with its present value
    Offline,         // RTU stops answering: its requests end in communication errors
    Online,          // RTU answers again
    LoseReplies,     // RTU's next `count` replies are lost (they end in time-outs)
    DatabaseChange,  // RTU's signal database gets a new version and new MSDs
    Reinit,          // RTU asks for an RBE init request
    Rer,             // RTU sends an alarm message carrying RER code `count`
    Shutdown,        // OpenBSI announces its shutdown
    Write,           // the host writes `value` to gate `gate` (played by the host, not the network)
    Restart,         // RTU restarts: stops reporting by exception and asks for an RBE init request
    Malformed,       // RTU sends the malformed message named `kind`, with msgId `gate`, naming
                     // `signal` (or its first signal)
    ReceiveFailures,  // OpenBSI's next `count` receive calls fail with `code`
    SendFailures,     // OpenBSI's next `count` sends fail with `code`
  };
  std::uint64_t at = 0;  // virtual milliseconds
  Action action = Action::SetValue;
  std::string rtu;
  std::string signal;
  float value = 0.0f;
  std::string bits;
  std::uint32_t count = 0;
  std::int32_t gate = 0;
  std::string kind;       // Malformed: which message (see malformedName)
  std::int32_t code = 0;  // ReceiveFailures, SendFailures: the result OpenBSI gives
};

}  // namespace standin::sim
