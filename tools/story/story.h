#pragma once
// A run read from facts as it goes. The job that drives the host records its own steps here; the
// story takes them with what the stand-ins recorded, in the order it all happened, decodes every
// message with the driver's own parse steps and names, keeps the run's facts and the verdict's
// watch up to date, words each moment, groups the reads that changed alike, and tells each moment
// to the output once it is final. Only what is not final yet is held: the moments after a group
// of reads still open, and the journal's entries newer than the clock it was told up to.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "plant/plant.h"
#include "requests/request_reading.h"
#include "story/journal.h"
#include "story/narrator.h"
#include "story/read_groups.h"
#include "story/reply_facts.h"
#include "story/run_facts.h"
#include "story/run_output.h"
#include "story/verdict.h"

namespace dedado::tools {

struct StorySettings {
  bool trace = false;  // the driver's detail lines in the timeline too
  // Every moment is told, as the full log keeps it (messages, unchanged values, detail lines);
  // otherwise only the moments the timeline shows.
  bool everyMoment = false;
  // Every value that differs from its gate's last one (each gate's first too) and every RBE
  // value is told, for an output that draws the gates' trends.
  bool everyChange = false;
  bool testClock = false;  // the run is on the test clock
  std::uint32_t scanMilliseconds = 1000;
  std::uint64_t runLength = 0;
};

class Story {
 public:
  Story(const standin::plant::Plant& plant, const StorySettings& settings, RunOutput& output,
        std::shared_ptr<standin::sim::Network> network);

  // The host's step, stamped now on the calling thread.
  void record(HostFact fact);
  // Tells what is final up to now.
  void advance();
  // The driver has stopped: tells everything, then the end. Returns the exit code.
  int finish(std::uint64_t endedAt, bool receiveThreadEnded,
             const std::optional<Interrupted>& interrupted);
  // Whether every expectation is decided by what has been told so far.
  [[nodiscard]] bool allDecided();
  // The driver did not start: tells what there is, then says so. Returns the exit code.
  int notStarted();

  [[nodiscard]] const RunFacts& facts() const { return facts_; }

 private:
  // What was going on on a thread when a driver line was logged there.
  struct ThreadContext {
    std::optional<std::uint16_t> rtu;     // the RTU of its last message or host call
    std::deque<RefusedElement> refusals;  // the reply's refused elements not yet logged
    // While the host compiles the gates: the lines logged since the last gate compiled.
    bool compiling = false;
    std::vector<std::string> compileLines;
    // The single read requests sent since the host's read began: what it asked by.
    std::optional<std::optional<std::uint16_t>> readAskedBy;
    ValueSource lastMessage = ValueSource::Other;  // of the last message received
  };

  void tell(bool everything);
  void take(const Entry& entry);
  void takeLog(const Entry& entry, const standin::host::LogLine& line);
  void takeValue(const Entry& entry, const standin::host::PutValue& put);
  void takeSent(const Entry& entry, const standin::bsi::SentMessage& message);
  void takeReceived(const Entry& entry, const standin::bsi::ReceivedMessage& message);
  void takeHost(const Entry& entry, const HostFact& fact);
  void closeGroups(std::uint64_t now, bool all);
  // The gate whose element follows a gate's in a reply: the next compiled gate of its RTU.
  [[nodiscard]] std::uint16_t nextGateOfRtu(std::uint16_t gateId) const;
  void queue(StoryEvent event, std::uint64_t sequence);

  StorySettings settings_;
  RunOutput& output_;
  Journal journal_;
  RunFacts facts_;
  Verdict verdict_;
  Narrator narrator_;
  ReadGroups groups_;
  std::map<std::thread::id, ThreadContext> threads_;
  // Whether a reply to each message id carries the MSD in its elements: the last read request
  // sent with that id was by name.
  std::map<std::uint16_t, bool> repliesCarryMsd_;
  struct Queued {
    std::uint64_t sequence = 0;
    StoryEvent event;
  };
  std::deque<Queued> queued_;  // told once final, in order of time, then sequence
  std::uint64_t toldUpTo_ = 0;
};

}  // namespace dedado::tools
