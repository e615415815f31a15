#pragma once
// The invariants of a seeded run, checked after every step of the host from the plant's truth
// (plant_truth.h): never from the driver's log.
//
//   own-value      every value handed to a gate comes from a message element of the signal its
//                  address names, with that element's value
//   value-held     every value handed to a gate is one its signal held at some instant since the
//                  latest database rebuild of its RTU that the driver knew of when handed
//   read-answer    a read that answers done answers the last value handed over for the gate (a
//                  bit gate: a state its signal's bit held)
//   write-taken    a write reported done was taken by the RTU, on the gate's own signal, with the
//                  value written (so never a write to an inhibited or read-only signal)
//   step-bound     every call of the host ends within its bound on the test clock
//   recovery       after an RTU comes back, each of its gates that read good before reads good
//                  again within 3 scans (scans that begin once a reply can have come back)
//   msd-mapping    the MSD file never maps a gate that learnt its MSD in this run to an MSD of
//                  another signal
//   msd-kept       the MSD file never loses a record it held before the run, nor one a save of
//                  this run held, except by a database change
//   poll-saved     an MSD poll that reports done has saved the MSD of every gate its answers
//                  taught (whenever those answers are handed over)
//   receive-alive  the driver's receive thread keeps calling for messages (at least every 2.5 s
//                  of plant time) and ends when the host stops the driver
//   plant-wire     what the simulator sends is what the plant says (an RER code)
//
// Scoped where the plant's truth cannot tell sound behaviour from a fault (each place says why):
// values carried by injected malformed messages (and the MSD of a gate they reached, until it
// learns again), and a gate whose MSD comes from a database file
// of another signal of the same RTU at the same database version (two signals of one RTU swapped
// between gates across runs, which no driver can see) until it learns its MSD in this run.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gate_targets.h"
#include "plant_run.h"
#include "plant_truth.h"

namespace dedado::simulation {

struct Violation {
  std::string invariant;
  std::string detail;
  std::size_t step = 0;  // the host step after which it was seen (0: the first)
  std::uint64_t at = 0;  // virtual milliseconds
  // What a plant file's expectation needs to state it, where one can.
  struct Evidence {
    enum class Source { Reply, Alarm, Rbe, Read, Write };
    Source source = Source::Reply;
    std::int32_t gate = 0;
    std::uint32_t raw = 0;         // the value handed over, or the cell a read answered
    std::uint64_t when = 0;        // when handed over or read; a write's scheduled time
    std::int32_t soundResult = 0;  // a write: what a sound driver answers there
  };
  std::optional<Evidence> evidence;
};

// A record of the MSD database file: the gate's RTU, MSD and database version.
struct MsdRecord {
  std::uint16_t rtuAddress = 0;
  std::uint16_t msd = 0;
  std::uint16_t dbVersion = 0;
  bool operator==(const MsdRecord&) const = default;
};
using MsdFile = std::map<std::int32_t, MsdRecord>;  // gate id -> record, only records with an RTU

// Whether a signal in `state` is the 4 value bytes `raw` as the driver keeps them: an analog value
// as the float's bits; a logical state in the upper half.
bool holdsRaw(const standin::sim::Signal& state, std::uint32_t raw);

// "QelMSD.dat" in the current directory; empty when there is none.
MsdFile readMsdFile();

class Checker final : public StepObserver {
 public:
  // `before`: the MSD file as the run finds it.
  Checker(const standin::plant::Plant& plant, MsdFile before);

  void afterStep(const PlantRun& run, const HostStep& step) override;

  [[nodiscard]] const std::vector<Violation>& violations() const { return violations_; }
  [[nodiscard]] std::uint64_t checks() const { return checks_; }
  [[nodiscard]] std::size_t steps() const { return steps_; }
  // Each invariant's name and how often it was checked.
  [[nodiscard]] const std::map<std::string, std::uint64_t>& checksByInvariant() const {
    return byInvariant_;
  }

 private:
  struct ReadSeen {
    std::size_t scan = 0;
    std::uint64_t at = 0;
    std::int32_t result = 0;
  };

  void fail(const char* invariant, std::string detail,
            std::optional<Violation::Evidence> evidence = std::nullopt);
  void counted(const char* invariant) {
    ++checks_;
    ++byInvariant_[invariant];
  }
  [[nodiscard]] std::string gateText(std::int32_t gate) const;
  [[nodiscard]] std::string signalText(SignalKey key) const;
  [[nodiscard]] std::optional<SignalKey> ownSignal(std::int32_t gate) const;

  // value_checks.cpp
  void checkHandOver(const HandOver& handed);
  void checkRead(const HostStep& step);
  // write_checks.cpp
  void checkWrite(const HostStep& step, std::size_t requestsBefore);
  // bound_checks.cpp
  void checkBound(const HostStep& step);
  void checkReceiving(const HostStep& step);
  void checkPlantWire();
  // recovery_checks.cpp
  void noteRead(const HostStep& step);
  void checkRecovery(const PlantRun& run, std::size_t scan, bool end);
  // msd_file_checks.cpp
  void checkMsdFile();
  void notePollSave(const HostStep& step, std::size_t requestsBefore);
  void judgePollAnswers();
  void checkPollSaved(const HandOver& handed, const standin::sim::CarriedSignal& element);
  void noteLearnt(const HandOver& handed);
  // Deliveries before index `upTo`, in the order they came, among the hand-overs.
  void noteInjectedReplies(std::size_t upTo);
  [[nodiscard]] bool crossed(std::int32_t gate) const;

  const standin::plant::Plant& plant_;
  std::map<std::int32_t, GateTarget> targets_;
  std::map<std::int32_t, bool> compiled_;
  PlantTruth truth_;
  std::vector<Violation> violations_;
  std::set<std::string> failedInvariants_;
  std::uint64_t checks_ = 0;
  std::map<std::string, std::uint64_t> byInvariant_;
  std::size_t steps_ = 0;
  std::uint64_t now_ = 0;
  std::size_t requestsBefore_ = 0;

  // value checks
  std::map<std::int32_t, std::uint32_t> lastRaw_;  // gate -> raw value last handed over
  // gate -> (when handed, when its request was sent) of each value from a reply
  std::map<std::int32_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> replied_;
  std::set<std::int32_t> learnt_;   // gates that learnt their MSD from a message in this run
  std::set<std::int32_t> tainted_;  // gates an injected message may have reached, since then
  std::size_t injectedSeen_ = 0;    // deliveries looked at by noteInjectedReplies
  // receive-alive
  std::uint64_t receivesBefore_ = 0;
  std::uint64_t receivesAt_ = 0;
  std::size_t deliveriesWired_ = 0;
  // recovery
  std::map<std::int32_t, std::vector<ReadSeen>> reads_;
  std::map<std::size_t, std::uint64_t> scanStarts_;
  std::size_t lastScan_ = 0;
  std::set<std::pair<std::size_t, std::int32_t>> recoveriesJudged_;  // (outage, gate) decided
  // MSD file
  MsdFile before_;
  MsdFile saved_;  // the last save seen in this run
  std::optional<std::pair<long long, std::uintmax_t>> fileStamp_;
  // Each MSD poll that reported done: the requests it sent and the file it saved.
  struct PollSave {
    std::size_t firstRequest = 0;
    std::size_t endRequest = 0;
    MsdFile file;
    bool rebuilt = false;  // its RTU's database changed while it ran
    std::set<std::int32_t> tainted;
  };
  std::vector<PollSave> polls_;
  struct PollAnswer {
    std::size_t poll = 0;
    std::int32_t gate = 0;
    std::uint16_t rtu = 0;
    std::uint16_t msd = 0;
  };
  std::vector<PollAnswer> pollAnswers_;  // to judge at the end of the step
};

}  // namespace dedado::simulation
