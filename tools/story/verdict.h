#pragma once
// Whether the run achieved what its plant file says it must. Each expectation is watched as the
// run goes (the reads, values, refusals and outages in its window are taken as they happen, and
// only what its judgement needs is kept), and judged at the end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plant/plant.h"
#include "story/run_facts.h"

namespace dedado::tools {

// What became of an expectation: held, failed, or not decided: the run ended before its window
// closed without meeting it (or, for one that must never happen, before the window was seen
// whole), or before its write was played. Cutting a run short is no failure of the driver.
enum class Outcome { Held, Failed, Undecided };

const char* outcomeName(Outcome outcome);  // "held", "failed", "undecided"

struct Judgement {
  Outcome outcome = Outcome::Failed;
  std::string what;    // the expectation in words, with its line in the plant file
  std::string detail;  // when it was met, or why not
  // The expectation as the plant file states it, for scripts.
  std::size_t line = 0;
  std::string kind;  // "write", "read", "outage", "alarm", "rbe", "relearn"
  std::optional<std::int32_t> gate;
  std::optional<std::uint16_t> rtu;
  std::string rtuName;

  [[nodiscard]] bool held() const { return outcome == Outcome::Held; }
  [[nodiscard]] bool failed() const { return outcome == Outcome::Failed; }
  [[nodiscard]] bool undecided() const { return outcome == Outcome::Undecided; }
};

// A read as an expectation sees it: its answer, and the host's value of the gate at that moment.
struct ReadSeen {
  std::int32_t gate = 0;
  std::uint16_t rtuAddress = 0;  // the gate's, as compiled
  std::uint64_t at = 0;
  std::int32_t result = 0;
  double value = 0.0;
  std::optional<std::string> flags;
  std::optional<double> hostValue;
};

class Verdict {
 public:
  explicit Verdict(const standin::plant::Plant& plant);

  // What the run saw, in the order it happened.
  void read(const ReadSeen& read);
  // An alarm or RBE value handed to a gate of RTU `rtuAddress`.
  void reported(const HandedValue& value, std::uint16_t rtuAddress);
  void refused(std::uint16_t rtuAddress, std::uint64_t at);
  void outageEnded(std::uint16_t rtuAddress, const Outage& outage);

  // Each expectation judged, once the run has ended (the facts hold the writes and open outages).
  [[nodiscard]] std::vector<Judgement> judge(const RunFacts& facts) const;
  // Whether every expectation is decided by what the run has seen up to `now`, the run going on:
  // a window without `by` stays open until the run ends.
  [[nodiscard]] bool allDecided(const RunFacts& facts, std::uint64_t now) const;

 private:
  struct Seen {
    std::uint64_t at = 0;
    std::string text;
  };
  struct Watch {
    const standin::plant::Expectation* expect = nullptr;
    // Read: the first read that meets it, and the last read before that in the window.
    std::optional<Seen> met;
    std::optional<Seen> lastRead;
    // Alarm, RBE: the values in the window, those that match, the first match, the last one.
    std::uint64_t candidates = 0;
    std::uint64_t matching = 0;
    std::optional<HandedValue> firstMatch;
    std::optional<HandedValue> lastCandidate;
    // Relearn: the gates that read done in the window, and the refusals in it.
    std::vector<std::int32_t> doneGates;
    std::uint64_t refusals = 0;
    std::uint64_t firstRefusal = 0;
    std::uint64_t lastRefusal = 0;
    // Outage: the first outage in the window that ended in it, the last one begun in it, and the
    // first of all.
    std::optional<Outage> outageMet;
    std::optional<Outage> outageInWindow;
    std::optional<std::uint64_t> firstOutage;
  };

  [[nodiscard]] std::vector<Judgement> judgeAt(const RunFacts& facts, std::uint64_t at,
                                               bool ended) const;
  [[nodiscard]] bool inWindow(const standin::plant::Expectation& expect, std::uint64_t at) const;
  [[nodiscard]] bool readMeets(const standin::plant::Expectation& expect,
                               const ReadSeen& read) const;
  [[nodiscard]] std::string readText(const ReadSeen& read) const;

  const standin::plant::Plant& plant_;
  std::vector<Watch> watches_;
  std::vector<std::int32_t> flagGates_;  // gates an expectation reads the status bits of
};

}  // namespace dedado::tools
