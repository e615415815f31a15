#include "run/run_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>

#include "host/host_model.h"
#include "host/host_runtime.h"
#include "host/input_file.h"
#include "host/module_loader.h"
#include "openbsi/openbsi.h"
#include "output/choose_output.h"
#include "plant/plant_file.h"
#include "platform/call_details.h"
#include "platform/test_clock.h"
#include "run/main_job.h"
#include "run/working_directory.h"
#include "story/story.h"
#include "text/cp437.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

using standin::plant::Plant;

// The run's length: --seconds, or the scenario's last event or expectation and 10 s more.
std::uint64_t runLengthOf(const RunOptions& options, const Plant& plant) {
  // --seconds is rounded to the nearest millisecond: 2.5 gives 2500, 0.0004 gives 0.
  if (options.seconds) return static_cast<std::uint64_t>(std::llround(*options.seconds * 1000.0));
  std::uint64_t last = 0;
  for (const auto& event : plant.scenario) last = std::max(last, event.at);
  for (const auto& expect : plant.expectations) {
    // Absent `by` and `at` count as 0, so they can only raise `last`: a last event at 30000 and an
    // expectation by 42000 give a run of 52000 ms.
    last = std::max({last, expect.after, expect.by.value_or(0), expect.at.value_or(0)});
  }
  return last + 10000;
}

// The stand-ins keep only what the story takes, for as long as the run lasts: a run of days keeps
// no history of calls. Tests in the same process get every record back afterwards.
class OnlyWhatTheStoryTakes {
 public:
  // Call records stay off for as long as the object lives and come back on when it is destroyed,
  // on every return of runPlant after it was made.
  OnlyWhatTheStoryTakes() { standin::keepCallDetails(false); }
  ~OnlyWhatTheStoryTakes() { standin::keepCallDetails(true); }
  OnlyWhatTheStoryTakes(const OnlyWhatTheStoryTakes&) = delete;
  OnlyWhatTheStoryTakes& operator=(const OnlyWhatTheStoryTakes&) = delete;
};

// The plant with the command line's writes added to its scenario, each gate found by id or name.
std::optional<Plant> withAdHocWrites(Plant plant, const std::vector<AdHocWrite>& writes,
                                     std::string& error) {
  // An expectation on "the scenario's write" to a gate means the plant file's write, also when a
  // write added here to the same gate comes first: pin it to the file's write.
  for (auto& expect : plant.expectations) {
    if (writes.empty()) break;
    // Only write expectations without a time of their own are pinned.
    if (expect.kind != standin::plant::Expectation::Kind::Write || expect.at) continue;
    // The first write to the same gate in file order gives the time; an expectation with no gate,
    // or whose gate the file never writes, stays unpinned.
    for (const auto& event : plant.scenario) {
      if (event.action == standin::sim::ScenarioEvent::Action::Write && expect.gate &&
          event.gate == *expect.gate) {
        expect.at = event.at;
        break;
      }
    }
  }
  for (const AdHocWrite& write : writes) {
    const standin::host::GateDefinition* gate = nullptr;
    for (const auto& candidate : plant.gates) {
      // The first gate in plant order whose name, or whose id in decimal, equals the text wins:
      // "4" finds the gate with id 4 unless an earlier gate is named "4".
      if (candidate.name == write.gate || std::to_string(candidate.id) == write.gate) {
        gate = &candidate;
        break;
      }
    }
    if (gate == nullptr) {
      // One unknown gate refuses the whole command line; no plant is returned with only some of
      // the writes.
      error = "--write " + write.text + ": the plant has no gate " + write.gate +
              " (give a gate's id or name)";
      return std::nullopt;
    }
    standin::sim::ScenarioEvent event;
    event.action = standin::sim::ScenarioEvent::Action::Write;
    event.at = write.at;
    event.gate = gate->id;
    event.value = static_cast<float>(write.value);  // as a scenario write in the plant file
    plant.scenario.push_back(event);
  }
  return plant;
}

}  // namespace

std::optional<AdHocWrite> parseAdHocWrite(const std::string& text, std::string& why) {
  const std::size_t equals = text.find('=');
  // '@' is searched for from the '=' on, so an '@' before the '=' is part of the gate's name:
  // "A@B=1" is gate "A@B".
  const std::size_t atSign = text.find('@', equals == std::string::npos ? 0 : equals);
  why = "'" + text +
        "' is not a write: GATE=VALUE or GATE=VALUE@SECONDS (the gate by id or name, such as "
        "4=1000@5 or COMP_SPEED_SP=1000)";
  // A text without '=', or with nothing before it such as "=1", is not a write.
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  AdHocWrite write;
  write.text = text;
  write.gate = text.substr(0, equals);
  const std::string value = text.substr(
      equals + 1, atSign == std::string::npos ? std::string::npos : atSign - equals - 1);
  const char* end = value.data() + value.size();
  const auto [stop, failed] = std::from_chars(value.data(), end, write.value);
  // The whole value must be one number: "12x" and "" are refused, "1e3" reads as 1000, "+1" is
  // refused by std::from_chars, and "inf" parses but is not finite.
  if (value.empty() || failed != std::errc{} || stop != end || !std::isfinite(write.value)) {
    return std::nullopt;
  }
  if (atSign != std::string::npos) {
    const std::string seconds = text.substr(atSign + 1);
    double at = 0;
    const char* last = seconds.data() + seconds.size();
    // Seconds in fixed notation only, so "5e1" stops at 'e' and is refused.
    const auto [after, wrong] = std::from_chars(seconds.data(), last, at, std::chars_format::fixed);
    // Negative times and times past 30 days (2592000 s) are refused.
    if (seconds.empty() || wrong != std::errc{} || after != last || !std::isfinite(at) || at < 0 ||
        at > 30.0 * 24 * 3600) {
      return std::nullopt;
    }
    write.at = static_cast<std::uint64_t>(std::llround(at * 1000.0));
  }
  why.clear();
  return write;
}

int runPlant(const RunOptions& options, std::ostream& out, std::ostream& errors) {
  std::string unreadable;
  const auto text = readInputText(options.plantPath, unreadable);
  if (!text) {
    errors << "dedado: " << unreadable << "\n";
    return EXIT_USAGE;
  }
  const auto loaded = standin::plant::parsePlant(*text, options.plantPath);
  if (!loaded.plant) {
    errors << "dedado: " << loaded.error << "\n";
    return EXIT_USAGE;
  }
  const auto played = withAdHocWrites(*loaded.plant, options.writes, unreadable);
  if (!played) {
    errors << "dedado: " << unreadable << "\n";
    return EXIT_USAGE;
  }
  const Plant& plant = *played;

  std::unique_ptr<std::ofstream> logFile;
  if (options.logPath) {
    // The log file is opened, and truncated, before the module is loaded, so a path that cannot be
    // written stops the command before anything runs.
    logFile = std::make_unique<std::ofstream>(*options.logPath, std::ios::trunc);
    if (!*logFile) {
      errors << "dedado: cannot write the log file " << *options.logPath << "\n";
      return EXIT_USAGE;
    }
  }
  // The report is written at the run's end; a path it cannot write is said before the run.
  std::unique_ptr<std::ofstream> reportFile;
  if (options.reportPath) {
    reportFile =
        std::make_unique<std::ofstream>(*options.reportPath, std::ios::trunc | std::ios::binary);
    if (!*reportFile) {
      errors << "dedado: cannot write the report " << *options.reportPath << "\n";
      return EXIT_USAGE;
    }
  }
  // The output keeps raw pointers to both files; they are declared before it, so they are
  // destroyed after it.
  const auto output =
      chooseOutput({options.view, options.format, options.outputIsTerminal, options.noColor}, out,
                   errors, logFile.get(), reportFile.get());

  // The module is loaded while the process is still in the directory the command started in.
  const Module module(options.modulePath);
  if (!module.loaded()) {
    RunEnd refused{RunEnd::Made::NotLoaded,
                   nullptr,
                   {},
                   "failed",
                   EXIT_FAILED,
                   0,
                   "cannot load the driver module " + options.modulePath + ": " + module.error(),
                   std::nullopt};
    output->end(refused);
    return refused.exitCode;
  }

  std::string error;
  auto directory = WorkingDirectory::enter(options.directory, options.fresh, error);
  if (!directory) {
    errors << "dedado: " << error << "\n";
    return EXIT_USAGE;
  }

  // Made after `directory`, so it is destroyed before it, and only runs that get this far turn
  // call records off.
  const OnlyWhatTheStoryTakes keeping;
  standin::host::reset();
  standin::bsi::reset();
  standin::clock::reset();
  standin::clock::useTestClock(options.virtualTime);

  HostModel host = HostModel::of(module);
  DriverInfo info{};
  if (!host.allocate(info)) {
    RunEnd refused{RunEnd::Made::NotLoaded,
                   nullptr,
                   {},
                   "failed",
                   EXIT_FAILED,
                   0,
                   options.modulePath + ": the module gave no instance size",
                   std::nullopt};
    output->end(refused);
    return refused.exitCode;
  }

  RunHeading heading;
  // A null title or banner shows as nothing; the banner is turned from code page 437 into UTF-8.
  heading.driver = std::string(info.title != nullptr ? info.title : "") +
                   cp437ToUtf8(info.banner != nullptr ? info.banner : "");
  heading.plant = options.plantPath;
  heading.rtus = plant.rtus.size();
  heading.gates = plant.gates.size();
  heading.scenarioEvents = plant.scenario.size();
  heading.adHocWrites = options.writes.size();
  heading.expectations = plant.expectations.size();
  heading.testClock = options.virtualTime;
  heading.scanMilliseconds = options.scanMilliseconds;
  heading.runLength = runLengthOf(options, plant);
  heading.secondsAsked = options.seconds;
  heading.startedAt = isoWallClock(std::time(nullptr));
  heading.directory = directory->path().string();
  heading.directoryNotes = directory->notes();
  // The configuration is written after the directory is entered, so it lands in the directory the
  // driver will run in.
  auto given = giveDriverItsFiles(standin::plant::configFileText(plant), error);
  if (!given) {
    errors << "dedado: " << error << "\n";
    return EXIT_USAGE;
  }
  heading.configLines = std::move(given->configLines);
  heading.driverFiles = std::move(given->notes);
  output->heading(heading);

  const auto network = standin::plant::install(plant);
  // The full log keeps every moment; the other outputs tell what the timeline shows.
  Story story(plant,
              {options.trace, options.logPath.has_value(), options.reportPath.has_value(),
               options.virtualTime, options.scanMilliseconds, heading.runLength},
              *output, network);
  MainJob job(
      plant,
      {options.virtualTime, options.scanMilliseconds, heading.runLength, options.untilDecided},
      story);
  const int code = job.run(host);
  out.flush();
  return code;
}

}  // namespace dedado::tools
