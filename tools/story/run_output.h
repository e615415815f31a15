#pragma once
// The output seam: what a run tells, one method per moment of it, implemented once per output
// (text lines, the live view, JSON lines, CSV, the full log: output/) and chosen in one place. The
// story calls it; the job that drives the host never does, and knows no output.
//
//   heading  once, before the driver starts: the plant, the clock, the working directory, what
//            the driver is given
//   event    each moment of the timeline when it is final, in order: every value, message and log
//            line (the full log takes them all), with what the timeline shows of it
//   tick     the run has been told up to a time: folds may close, a table may be redrawn
//   end      once: the gates, the summary and the verdict; or why the run could not be made

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "story/run_facts.h"
#include "story/verdict.h"

namespace dedado::tools {

struct RunHeading {
  std::string driver;  // the driver's title and banner
  std::string plant;   // the plant file
  std::size_t rtus = 0;
  std::size_t gates = 0;
  std::size_t scenarioEvents = 0;
  std::size_t adHocWrites = 0;  // of the scenario events: writes added with --write
  std::size_t expectations = 0;
  bool testClock = false;
  std::uint32_t scanMilliseconds = 0;
  std::uint64_t runLength = 0;         // milliseconds
  std::optional<double> secondsAsked;  // --seconds, when it set the run length
  std::string startedAt;               // the wall clock at the start, ISO 8601 with its offset
  std::string directory;
  std::vector<std::string> directoryNotes;  // what was done to it before the run
  std::vector<std::string> configLines;     // "dedADO.int" as written, line by line
  std::vector<std::string> driverFiles;     // what else the driver finds: its MSD database ...
};

// One moment of the run, as the story tells it: the words of the timeline and of the full log,
// and the same facts in fields for scripts.
struct StoryEvent {
  std::uint64_t at = 0;
  // The timeline's category ("plant", "host", "value", "alarm", "rtu", "driver", "trace") and
  // line; an empty line for what only the full log holds (messages, unchanged values).
  std::string category;
  std::string text;
  std::string logText;  // the full log's line: every moment has one
  std::string kind;     // what happened, for scripts: "value", "alarm", "write", "log" ...
  std::optional<std::int32_t> gate;
  std::string gateName;
  std::optional<std::uint16_t> rtu;
  std::string rtuName;
  std::optional<double> rawValue;      // as the RTU sent it
  std::optional<double> hostValue;     // as the host took it
  std::optional<std::string> rtuTime;  // an alarm's RTU time stamp, ISO 8601 with its offset
  std::optional<std::uint8_t> elementError;
  std::optional<std::string> writeOutcome;  // "done", "refused", "failed"
  // Reads whose result changed: the gates (one or a group), and what they read now ("done",
  // "pending", "failed").
  std::vector<std::int32_t> gates;
  std::optional<std::string> readResult;

  [[nodiscard]] bool shown() const { return !text.empty(); }
};

struct StoryTick {
  std::uint64_t now = 0;        // the clock
  std::uint64_t toldUpTo = 0;   // every moment up to here has been told
  std::uint64_t runLength = 0;  // when the run is to end
  const RunFacts& facts;
};

struct RunEnd {
  enum class Made {
    Ran,         // the run was made: the facts and the verdict say how it went
    NotStarted,  // the module loaded, but the driver did not start
    NotLoaded,   // the module could not be loaded or gave no instance size
  };
  Made made = Made::Ran;
  const RunFacts* facts = nullptr;  // none when the module never loaded
  std::vector<Judgement> judgements;
  std::string verdict;  // "passed", "failed", "undecided" or "interrupted"
  int exitCode = 0;
  std::uint64_t endedAt = 0;
  // What went wrong with the run itself: why it could not be made, or that the driver's receive
  // thread did not end with the host.
  std::optional<std::string> fault;
  // A signal or a closed output ended it: how far the verdict reaches ("interrupted (SIGTERM):
  // the verdict covers ...").
  std::optional<std::string> interrupted;
};

class RunOutput {
 public:
  virtual ~RunOutput() = default;
  virtual void heading(const RunHeading& heading) = 0;
  virtual void event(const StoryEvent& event) = 0;
  virtual void tick(const StoryTick& tick) = 0;
  virtual void end(const RunEnd& end) = 0;

 protected:
  RunOutput() = default;
  RunOutput(const RunOutput&) = default;
  RunOutput& operator=(const RunOutput&) = default;
};

}  // namespace dedado::tools
