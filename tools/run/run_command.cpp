#include "run/run_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "host/host_model.h"
#include "host/host_runtime.h"
#include "host/module_loader.h"
#include "openbsi/openbsi.h"
#include "output/gate_rows.h"
#include "output/interrupt.h"
#include "output/live_view.h"
#include "output/run_formats.h"
#include "output/terminal.h"
#include "outside/openbsi.h"
#include "plant/plant_file.h"
#include "platform/test_clock.h"
#include "run/working_directory.h"
#include "story/journal.h"
#include "story/narrator.h"
#include "story/run_facts.h"
#include "story/summary.h"
#include "story/timeline.h"
#include "story/verdict.h"
#include "text/cp437.h"
#include "text/run_text.h"

namespace dedado::tools {

namespace {

using standin::plant::Plant;
using standin::sim::ScenarioEvent;

// In real time, records of the last moment may still be on their way from another thread: the
// timeline waits this long before it prints a moment, so that it prints in order.
constexpr std::uint64_t REAL_TIME_HOLD_MS = 100;
// The longest pause between two looks at the clock, the scenario and Ctrl-C.
constexpr std::uint32_t PAUSE_SLICE_MS = 100;
// A group of read-result changes is told at the latest this long after its first change.
constexpr std::uint64_t READ_GROUP_MS = 2000;
// Large plants report progress every so many gates compiled or read in the first scan.
constexpr std::size_t PROGRESS_STEP = 4096;
// A write that begins this much after its scheduled time says how late it is.
constexpr std::uint64_t LATE_MS = 100;
// The gate table at the end shows at most this many rows (the full log has them all).
constexpr std::size_t TABLE_ROWS = 100;
// Plants of more gates show only the changes of values, not every gate's first value.
constexpr std::size_t FIRST_VALUES_SHOWN_UP_TO = 256;

bool scanned(const HostGate& gate) {
  return gate.compiled() && gate.io.kind != KIND_POLL && gate.io.kind != KIND_TIMESYNC;
}

std::string names(const std::vector<std::string>& items, std::size_t shown = 8) {
  std::string text;
  for (std::size_t i = 0; i < items.size() && i < shown; ++i)
    text += (i > 0 ? ", " : "") + items[i];
  if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
  return text;
}

std::uint64_t defaultEnd(const Plant& plant) {
  std::uint64_t last = 0;
  for (const auto& event : plant.scenario) last = std::max(last, event.at);
  for (const auto& expect : plant.expectations) {
    last = std::max({last, expect.after, expect.by.value_or(0), expect.at.value_or(0)});
  }
  return last + 10000;
}

class MainJob {
 public:
  MainJob(const RunOptions& options, const Plant& plant, const RunHeading& heading,
          std::ostream& out, std::ostream& errors, std::ostream* log,
          std::shared_ptr<standin::sim::Network> network)
      : options_(options),
        plant_(plant),
        heading_(heading),
        out_(out),
        errors_(errors),
        log_(log),
        journal_(std::move(network)),
        facts_(plant, gates_),
        narrator_(facts_, options.trace, plant.gates.size() <= FIRST_VALUES_SHOWN_UP_TO),
        lines_(options.format == RunFormat::Text && !showsLive(options)),
        // The lines of the live view go to its events panel; scripts get their own formats.
        timeline_(lines_ ? out : unshownLines_, log),
        details_(!lines_) {
    if (showsLive(options)) {
      const bool terminal = options.outputIsTerminal;
      live_ = std::make_unique<LiveView>(out, terminal && !options.noColor, [terminal] {
        return terminal ? standardOutputSize() : std::nullopt;
      });
    }
    for (const auto& definition : plant.gates) {
      HostGate& gate = gates_[definition.id];
      gate.id = definition.id;
      gate.name = definition.name;
      gate.address = definition.address;
      gate.type = definition.type;
    }
    for (const auto& event : plant.scenario) {
      if (event.action == ScenarioEvent::Action::Write) writes_.push_back(event);
    }
    std::ranges::stable_sort(writes_, {}, &ScenarioEvent::at);
    for (const auto& expect : plant.expectations) {
      if (expect.flags && expect.gate) flagGates_.insert(*expect.gate);
    }
    end_ = options.seconds ? static_cast<std::uint64_t>(std::llround(*options.seconds * 1000.0))
                           : defaultEnd(plant);
  }

  // Returns the exit code.
  int run(HostModel& host) {
    host_ = &host;
    if (options_.virtualTime) standin::clock::expectThreads(1);
    const std::int32_t started = host.start(100);
    if (options_.virtualTime && started == VPI_DONE) {
      // The receive thread's first steps, before its first pause, run unseen by the test clock:
      // wait for them, so that the story is the same on every run.
      standin::clock::waitFor([] { return standin::clock::expectedThreads() == 0; });
    }
    note("VPI_START: " + std::string(started == VPI_DONE ? "the driver started" : "refused"));
    flush();
    if (started != VPI_DONE) {
      flush(true);
      return notStarted();
    }
    if (plant_.gates.size() > FIRST_VALUES_SHOWN_UP_TO) {
      note("a plant of " + std::to_string(plant_.gates.size()) +
           " gates: the timeline shows the values that change, not every gate's first value "
           "(--log FILE keeps them all)");
    }
    compileAll();
    for (const auto id : gatesToWatch(plant_, facts_)) facts_.watch(id);
    for (const auto id : flagGates_) facts_.watch(id);
    scanUntilTheEnd();
    return finish();
  }

 private:
  void note(const std::string& text, bool human = true) {
    journal_.note(standin::clock::stamp(), text, human);
  }

  // Prints what happened up to now, in order.
  void flush(bool everything = false) {
    journal_.collect();
    const std::uint64_t now = standin::clock::now();
    std::uint64_t upTo = now;
    if (!options_.virtualTime) upTo = now > REAL_TIME_HOLD_MS ? now - REAL_TIME_HOLD_MS : 0;
    // A group of read changes is told with its first change's stamp: nothing after it goes out
    // before it.
    for (const auto& [key, group] : groups_) {
      upTo = std::min(upTo, group.first.at > 0 ? group.first.at - 1 : 0);
    }
    const auto entries = everything ? journal_.releaseAll() : journal_.release(upTo);
    std::uint64_t last = shownUpTo_;
    for (const auto& entry : entries) {
      const Seen seen = facts_.take(entry);
      const auto told = narrator_.tell(entry, seen);
      for (const auto& line : told.human) show(entry.at, line);
      if (!told.log.empty()) timeline_.log(entry.at, told.log);
      last = std::max(last, entry.at);
    }
    shownUpTo_ = std::max(last, everything ? now : upTo);
    timeline_.closeQuietFolds(shownUpTo_);
    if (live_) {
      live_->addEvents(unshownLines_.str());
      unshownLines_.str({});
      if (live_->due()) live_->draw(liveModel(false));
    }
    out_.flush();
  }

  void show(std::uint64_t at, const std::string& line) {
    if (options_.format == RunFormat::Json) {
      out_ << jsonEventLine(at, line);
    } else if (options_.format == RunFormat::Text) {
      timeline_.show(at, line);
    }
  }

  LiveModel liveModel(bool ended) const {
    LiveModel model;
    model.heading = "plant " + heading_.plant + ": " + std::to_string(heading_.rtus) + " RTUs, " +
                    std::to_string(heading_.gates) + " gates";
    model.now = standin::clock::now();
    model.end = end_;
    model.ended = ended;
    model.gates = gateRows(gates_, facts_);
    model.rtus = rtuRows(facts_);
    return model;
  }

  // The request the host's thread sent during the read just made, when it was a single read.
  std::optional<ReadRequest> readRequestJustSent() {
    const auto sent = standin::bsi::sentSince(sentSeen_);
    sentSeen_ += sent.size();
    std::optional<ReadRequest> request;
    for (const auto& message : sent) {
      if (message.thread != std::this_thread::get_id() || message.function() != FN_RDB) continue;
      if (auto asked = readRequestOf(message.data)) request = asked;
    }
    return request;
  }

  void compileAll() {
    std::size_t done = 0;
    std::size_t accepted = 0;
    const bool large = gates_.size() >= PROGRESS_STEP * 2;
    for (auto& [id, gate] : gates_) {
      const std::size_t logBefore = standin::host::logCount();
      if (host_->compile(gate) == VPI_DONE) ++accepted;
      std::vector<std::string> reasons;
      if (!gate.compiled()) {
        for (const auto& line : standin::host::logSince(logBefore)) reasons.push_back(line.text);
      }
      facts_.compiled(gate, reasons);
      if (!gate.compiled()) {
        note("address of gate " + facts_.gateLabel(id) + " \"" + gate.address + "\" refused" +
             (reasons.empty() ? " without a log line" : ""));
      }
      ++done;
      if (large && done % PROGRESS_STEP == 0 && done < gates_.size()) {
        note("compiling: " + std::to_string(done) + " of " + std::to_string(gates_.size()) +
             " addresses");
        flush();
      }
    }
    note("VPI_ADDRESS: " + std::to_string(accepted) + " of " + std::to_string(gates_.size()) +
         " addresses accepted" +
         (accepted < gates_.size() ? ", " + std::to_string(gates_.size() - accepted) + " refused"
                                   : ""));
    flush();
  }

  // ---- the scan -------------------------------------------------------------------------------

  struct ReadGroup {
    standin::clock::Stamp first;
    std::vector<std::string> gates;
  };

  void readChanged(const HostGate& gate, std::optional<std::int32_t> before, std::int32_t after) {
    const std::pair<std::int32_t, std::int32_t> key{before.value_or(-1), after};
    auto [it, added] = groups_.try_emplace(key);
    if (added) it->second.first = standin::clock::stamp();
    it->second.gates.push_back(facts_.gateLabel(gate.id));
  }

  void closeReadGroups(bool all) {
    const std::uint64_t now = standin::clock::now();
    for (auto it = groups_.begin(); it != groups_.end();) {
      if (!all && now - it->second.first.at < READ_GROUP_MS) {
        ++it;
        continue;
      }
      const auto [before, after] = it->first;
      const auto& group = it->second;
      const bool one = group.gates.size() == 1;
      std::string text;
      if (before < 0) {
        text = one ? "first read of gate " + group.gates[0] + ": " + readResultText(after)
                   : "first reads of " + std::to_string(group.gates.size()) +
                         " gates: " + readResultText(after) + ": " + names(group.gates);
      } else {
        const std::string change = readResultText(before) + " -> " + readResultText(after);
        text = one ? "read of gate " + group.gates[0] + ": " + change
                   : "reads of " + std::to_string(group.gates.size()) + " gates: " + change + ": " +
                         names(group.gates);
      }
      journal_.note(group.first, text);
      it = groups_.erase(it);
    }
  }

  std::string flagsOf(const HostGate& gate) {
    std::string letters;
    const std::pair<std::int32_t, char> bits[] = {
        {KIND_BIT_M, 'M'}, {KIND_BIT_A, 'A'}, {KIND_BIT_C, 'C'}, {KIND_BIT_Q, 'Q'}};
    for (const auto& [kind, letter] : bits) {
      ValueCell cell{};
      if (host_->readBit(gate, kind, cell) == VPI_DONE && cellState(cell) != 0) letters += letter;
    }
    return letters;
  }

  void readOne(HostGate& gate) {
    const auto& known = facts_.gates();
    const auto before = known.contains(gate.id) ? known.at(gate.id).lastRead : std::nullopt;
    const double cellBefore = known.contains(gate.id) ? known.at(gate.id).lastCell : 0.0;
    const std::int32_t result = host_->read(gate);
    ReadRecord record{standin::clock::now(), result, gate.cellValue(), std::nullopt, std::nullopt};
    if (result == VPI_DONE && flagGates_.contains(gate.id)) record.flags = flagsOf(gate);
    // The tables of the live view and the scripts' formats show the MSD and the status bits too:
    // the bits are the driver's answer from its gate table, and nothing goes to the RTU for them.
    if (details_) record.request = readRequestJustSent();
    if (before != result) readChanged(gate, before, result);
    if (isBitKind(gate.io.kind) && result == VPI_DONE && before == VPI_DONE &&
        record.value != cellBefore) {
      note("bit gate " + facts_.gateLabel(gate.id) + " (" + kindName(gate.io.kind) + " of " +
           gate.address.substr(2) + "): " + number(cellBefore) + " -> " + number(record.value));
    }
    facts_.read(gate, record);
    if (details_ && result == VPI_DONE && gate.io.kind == KIND_SIGNAL && !record.flags) {
      facts_.flagsRead(gate.id, flagsOf(gate));
    }
  }

  // Plays the host's writes that are due.
  void playDueWrites() {
    while (nextWrite_ < writes_.size() && writes_[nextWrite_].at <= standin::clock::now()) {
      const ScenarioEvent& event = writes_[nextWrite_++];
      HostGate& gate = gates_.at(event.gate);
      WriteRecord record{event.gate, event.value, event.at, standin::clock::now(), 0, std::nullopt};
      const std::string late = record.startedAt >= event.at + LATE_MS
                                   ? ", " + seconds(record.startedAt - event.at) +
                                         " late (scheduled at " + seconds(event.at) + ")"
                                   : "";
      if (!gate.compiled()) {
        note("write of " + number(event.value) + " to gate " + facts_.gateLabel(gate.id) +
             " not played: its address was refused" + late);
        facts_.wrote(record);
        continue;
      }
      note("write " + number(event.value) + " to gate " + facts_.gateLabel(gate.id) + late);
      const std::int32_t result = host_->write(gate, static_cast<double>(event.value));
      record.endedAt = standin::clock::now();
      record.result = result;
      facts_.wrote(record);
      note("write to gate " + facts_.gateLabel(gate.id) + ": " + writeResultWord(result) + " (" +
           seconds(record.endedAt - record.startedAt) + ")");
      flush();
    }
  }

  bool over() {
    if (interrupted() && !interruptNoted_) {
      interruptNoted_ = true;
      note("interrupted (Ctrl-C): the run ends here");
    }
    return interruptNoted_ || standin::clock::now() >= end_;
  }

  // Pauses until `until`, in slices, playing writes as they fall due.
  void pauseUntil(std::uint64_t until) {
    while (!over()) {
      const std::uint64_t now = standin::clock::now();
      if (now >= until) return;
      std::uint64_t next = std::min(until, end_);
      if (nextWrite_ < writes_.size()) next = std::min(next, std::max(writes_[nextWrite_].at, now));
      const auto slice =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(next - now, PAUSE_SLICE_MS));
      if (slice > 0) standin::clock::pause(slice);
      playDueWrites();
      closeReadGroups(false);
      flush();
    }
  }

  void scanUntilTheEnd() {
    std::vector<HostGate*> scan;
    for (auto& [id, gate] : gates_) {
      if (scanned(gate)) scan.push_back(&gate);
    }
    const std::uint64_t period = options_.scanMilliseconds;
    std::uint64_t scanStart = standin::clock::now();
    std::size_t scanNumber = 0;
    bool warned = false;
    while (!over()) {
      ++scanNumber;
      scanStart = standin::clock::now();
      std::size_t read = 0;
      std::uint64_t lastFlush = scanStart;
      for (HostGate* gate : scan) {
        playDueWrites();
        if (over()) break;
        readOne(*gate);
        ++read;
        const std::uint64_t now = standin::clock::now();
        if (!warned && now - scanStart > period && read < scan.size()) {
          warned = true;
          note("warning: scan " + std::to_string(scanNumber) + " takes longer than the scan " +
               "period of " + seconds(period) + ": " + std::to_string(read) + " of " +
               std::to_string(scan.size()) + " gates read in " + seconds(now - scanStart) +
               ". Each single read is a request of its own, and the driver pauses after each; "
               "block gates (!B) read up to 35 gates of one RTU in one request");
        }
        if (scanNumber == 1 && scan.size() >= PROGRESS_STEP * 2 && read % PROGRESS_STEP == 0 &&
            read < scan.size()) {
          note("first scan: " + std::to_string(read) + " of " + std::to_string(scan.size()) +
               " gates read");
        }
        if (now - lastFlush >= PAUSE_SLICE_MS) {
          lastFlush = now;
          closeReadGroups(false);
          flush();
        }
      }
      const std::uint64_t duration = standin::clock::now() - scanStart;
      if (read < scan.size()) {
        facts_.scanCut(read, scan.size());
        note("the run ends during scan " + std::to_string(scanNumber) + ": " +
             std::to_string(read) + " of " + std::to_string(scan.size()) + " gates read in it");
        break;
      }
      facts_.scanned(duration);
      if (duration > period) {
        note("scan " + std::to_string(scanNumber) + " took " + seconds(duration) +
             ", longer than its period of " + seconds(period));
      }
      closeReadGroups(true);
      flush();
      pauseUntil(scanStart + period);
    }
    // Writes the run never reached are said, never dropped silently.
    for (; nextWrite_ < writes_.size(); ++nextWrite_) {
      const auto& event = writes_[nextWrite_];
      facts_.wrote({event.gate, event.value, event.at, 0, 0, std::nullopt});
      note("the write of " + number(event.value) + " to gate " + facts_.gateLabel(event.gate) +
           " scheduled at " + seconds(event.at) + " is never played: the run ends first");
    }
    closeReadGroups(true);
  }

  // ---- the end ----------------------------------------------------------------------------------

  void printGates(std::ostream& out, std::size_t rows) {
    out << "\ngates as the host last read them (RTU value: the cell the read answered; host value:"
           " the last value handed over)\n";
    char line[200];
    std::snprintf(line, sizeof line, "%5s  %-16s %-28s %-9s %-8s %12s %12s %7s\n", "gate", "name",
                  "address", "kind", "read", "RTU value", "host value", "values");
    out << line;
    std::size_t shown = 0;
    for (const auto& [id, gate] : gates_) {
      if (shown++ == rows) {
        out << "  ... and " << gates_.size() - rows << " more gates (--log FILE keeps them all)\n";
        break;
      }
      const auto facts = facts_.gates().find(id);
      const GateFacts* f = facts != facts_.gates().end() ? &facts->second : nullptr;
      const bool hasRead = f != nullptr && f->lastRead.has_value();
      std::string rtuValue = "-";
      if (hasRead && *f->lastRead == VPI_DONE && gate.io.kind != KIND_BLOCK) {
        rtuValue = number(f->lastCell);
      }
      const std::string hostValue =
          f != nullptr && f->lastValue ? number(f->lastValue->cooked) : "-";
      std::snprintf(line, sizeof line, "%5d  %-16.16s %-28.28s %-9s %-8s %12s %12s %7llu\n", id,
                    gate.name.c_str(), gate.address.c_str(),
                    gate.compiled() ? kindName(gate.io.kind) : "refused",
                    hasRead ? readResultWord(*f->lastRead) : "-", rtuValue.c_str(),
                    hostValue.c_str(),
                    static_cast<unsigned long long>(f != nullptr ? f->values : 0));
      out << line;
    }
  }

  int finish() {
    const std::uint64_t endedAt = standin::clock::now();
    note("the host's scan ends; the host stops the driver");
    flush();
    standin::host::requestStop();
    const bool ended = standin::host::waitForClientsRemoved(1);
    host_->stop();
    flush(true);
    timeline_.closeAllFolds(shownUpTo_);
    facts_.ended(endedAt);

    const std::string notEnded = "the driver's receive thread did not end with the host";
    const auto sayNotEnded = [&](std::ostream& where) {
      if (!ended) where << "dedado: " << notEnded << "\n";
    };
    if (lines_) {
      sayNotEnded(out_);
      printGates(out_, TABLE_ROWS);
    }
    if (live_) {
      // Nothing may come between two screens: the next is drawn over the last by counting lines.
      live_->addEvents(unshownLines_.str());
      live_->finish(liveModel(true));
      sayNotEnded(out_);
    }
    if (options_.format != RunFormat::Text) sayNotEnded(errors_);
    if (log_ != nullptr) printGates(*log_, gates_.size());
    const auto judgements = judge(plant_, facts_);
    const bool passed = std::ranges::all_of(judgements, &Judgement::held);
    const int code = interruptNoted_   ? EXIT_INTERRUPTED
                     : passed && ended ? EXIT_PASSED
                                       : EXIT_FAILED;
    const std::string interruptedAt =
        "interrupted: the verdict covers the run up to " + seconds(endedAt);
    switch (options_.format) {
      case RunFormat::Text:
        printSummary(out_, facts_, options_.scanMilliseconds);
        printVerdict(out_, judgements);
        if (interruptNoted_) out_ << interruptedAt << "\n";
        break;
      case RunFormat::Json: {
        RunEnd end{code == EXIT_PASSED ? "passed"
                   : interruptNoted_   ? "interrupted"
                                       : "failed",
                   code,
                   {}};
        if (!ended) end.notes.push_back(notEnded);
        if (interruptNoted_) end.notes.push_back(interruptedAt);
        out_ << jsonSummaryLine(facts_, options_.scanMilliseconds, judgements,
                                gateRows(gates_, facts_), rtuRows(facts_), end);
        break;
      }
      case RunFormat::Csv:
        out_ << csvGateTable(gateRows(gates_, facts_));
        // The table is the output; the verdict goes where people look while a script reads it.
        printVerdict(errors_, judgements);
        if (interruptNoted_) errors_ << interruptedAt << "\n";
        break;
    }
    if (log_ != nullptr) {
      printSummary(*log_, facts_, options_.scanMilliseconds);
      printVerdict(*log_, judgements);
    }
    return code;
  }

  int notStarted() {
    const std::string said = "the driver did not start";
    switch (options_.format) {
      case RunFormat::Text:
        out_ << "dedado: " << said << "\n";
        break;
      case RunFormat::Json:
        out_ << jsonSummaryLine(facts_, options_.scanMilliseconds, {}, gateRows(gates_, facts_),
                                rtuRows(facts_), {"failed", EXIT_FAILED, {said}});
        break;
      case RunFormat::Csv:
        out_ << csvGateTable(gateRows(gates_, facts_));
        errors_ << "dedado: " << said << "\n";
        break;
    }
    return EXIT_FAILED;
  }

  const RunOptions& options_;
  const Plant& plant_;
  const RunHeading& heading_;
  std::ostream& out_;
  std::ostream& errors_;
  std::ostream* log_;
  std::map<std::int32_t, HostGate> gates_;
  Journal journal_;
  RunFacts facts_;
  Narrator narrator_;
  bool lines_;                       // the timeline as lines on the output
  std::ostringstream unshownLines_;  // the timeline's lines when they are not the output
  Timeline timeline_;
  bool details_;  // the gate rows' MSD and status bits are looked at
  std::unique_ptr<LiveView> live_;
  std::size_t sentSeen_ = 0;
  HostModel* host_ = nullptr;
  std::vector<ScenarioEvent> writes_;
  std::size_t nextWrite_ = 0;
  std::set<std::int32_t> flagGates_;
  std::map<std::pair<std::int32_t, std::int32_t>, ReadGroup> groups_;
  std::uint64_t end_ = 0;
  std::uint64_t shownUpTo_ = 0;
  bool interruptNoted_ = false;
};

std::uint64_t runLengthMs(const RunOptions& options, const Plant& plant) {
  return options.seconds ? static_cast<std::uint64_t>(std::llround(*options.seconds * 1000.0))
                         : defaultEnd(plant);
}

std::string runLength(const RunOptions& options, const Plant& plant) {
  if (options.seconds) return number(*options.seconds) + " s (--seconds)";
  return seconds(defaultEnd(plant)) + " (the scenario and its expectations, and 10 s more)";
}

}  // namespace

bool showsLive(const RunOptions& options) {
  if (options.format != RunFormat::Text) return false;
  return options.view == RunView::Live ||
         (options.view == RunView::Auto && options.outputIsTerminal);
}

int runPlant(const RunOptions& options, std::ostream& out, std::ostream& errors) {
  const auto loaded = standin::plant::loadPlantFile(options.plantPath);
  if (!loaded.plant) {
    errors << "dedado: " << loaded.error << "\n";
    return EXIT_USAGE;
  }
  const Plant& plant = *loaded.plant;

  std::unique_ptr<std::ofstream> logFile;
  if (options.logPath) {
    logFile = std::make_unique<std::ofstream>(*options.logPath, std::ios::trunc);
    if (!*logFile) {
      errors << "dedado: cannot write the log file " << *options.logPath << "\n";
      return EXIT_USAGE;
    }
  }

  const Module module(options.modulePath);
  if (!module.loaded()) {
    errors << "dedado: cannot load the driver module " << options.modulePath << ": "
           << module.error() << "\n";
    return EXIT_FAILED;
  }

  std::string error;
  auto directory = WorkingDirectory::enter(options.directory, options.fresh, error);
  if (!directory) {
    errors << "dedado: " << error << "\n";
    return EXIT_USAGE;
  }

  standin::host::reset();
  standin::bsi::reset();
  standin::clock::reset();
  standin::clock::useTestClock(options.virtualTime);

  HostModel host = HostModel::of(module);
  DriverInfo info{};
  if (!host.allocate(info)) {
    errors << "dedado: " << options.modulePath << ": the module gave no instance size\n";
    return EXIT_FAILED;
  }

  RunHeading heading;
  heading.driver = std::string(info.title != nullptr ? info.title : "") +
                   cp437ToUtf8(info.banner != nullptr ? info.banner : "");
  heading.plant = options.plantPath;
  heading.rtus = plant.rtus.size();
  heading.gates = plant.gates.size();
  heading.scenarioEvents = plant.scenario.size();
  heading.expectations = plant.expectations.size();
  heading.testClock = options.virtualTime;
  heading.scanMilliseconds = options.scanMilliseconds;
  heading.runLength = runLengthMs(options, plant);
  heading.directory = directory->path().string();

  std::vector<std::string> header;
  header.push_back(heading.driver);
  header.push_back("plant " + options.plantPath + ": " + std::to_string(plant.rtus.size()) +
                   " RTUs, " + std::to_string(plant.gates.size()) + " gates, " +
                   std::to_string(plant.scenario.size()) + " scenario events, " +
                   std::to_string(plant.expectations.size()) + " expectations");
  header.push_back(
      std::string("clock: ") +
      (options.virtualTime ? "the test clock (the same run in no real time)" : "real time") +
      "; scan period " + seconds(options.scanMilliseconds) + "; run length " +
      runLength(options, plant));
  std::string place = "working directory " + directory->path().string();
  for (const auto& n : directory->notes()) place += "\n  " + n;
  header.push_back(place);
  std::string given = "the driver is given:";
  for (const auto& line : giveDriverItsFiles(standin::plant::configFileText(plant))) {
    given += "\n  " + line;
    heading.driverFiles.push_back(line);
  }
  header.push_back(given);
  for (const auto& line : header) {
    if (options.format == RunFormat::Text) out << line << "\n";
    if (logFile) *logFile << line << "\n";
  }
  if (options.format == RunFormat::Text) out << "\n";
  if (options.format == RunFormat::Json) out << jsonRunLine(heading);

  const auto network = standin::plant::install(plant);
  MainJob job(options, plant, heading, out, errors, logFile.get(), network);
  const int code = job.run(host);
  out.flush();
  return code;
}

}  // namespace dedado::tools
