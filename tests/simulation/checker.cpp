/*
 * Checks a run's invariants against the plant's truth, with one Checker for each played plant.
 * afterStep updates the truth from the network, feeds each new hand-over to the value and MSD
 * checks, then runs the checks for the kind of step it was, and then the ones made after every
 * step. readMsdFile gives the MSD file as it was before the run, which becomes both the baseline
 * and the first saved state.
 */
#include "checker.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "outside/vpi.h"

namespace dedado::simulation {

namespace {
constexpr std::size_t RECORD_SIZE = 12;
constexpr std::size_t TABLE_GATES = 32768;
}  // namespace

MsdFile readMsdFile() {
  MsdFile file;
  std::ifstream in("QelMSD.dat", std::ios::binary);
  if (!in) return file;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // A trailing partial record is ignored, and at most TABLE_GATES records are read, with the
  // record index used as the gate id.
  for (std::size_t gate = 0; gate < TABLE_GATES && (gate + 1) * RECORD_SIZE <= bytes.size();
       ++gate) {
    const std::uint8_t* r = bytes.data() + gate * RECORD_SIZE;
    MsdRecord record;
    record.rtuAddress = static_cast<std::uint16_t>(r[0] | r[1] << 8);
    record.msd = static_cast<std::uint16_t>(r[3] | r[4] << 8);
    record.dbVersion = static_cast<std::uint16_t>(r[5] | r[6] << 8);
    // Records whose RTU address and MSD are both zero are left out of the map.
    if (record.rtuAddress != 0 || record.msd != 0) file[static_cast<std::int32_t>(gate)] = record;
  }
  return file;
}

Checker::Checker(const standin::plant::Plant& plant, MsdFile before)
    : plant_(plant), targets_(gateTargets(plant)), truth_(plant), before_(std::move(before)) {
  // Until a save is seen in this run, the last saved file is taken to be the one found at the
  // start.
  saved_ = before_;
}

void Checker::fail(const char* invariant, std::string detail,
                   std::optional<Violation::Evidence> evidence) {
  // One report per invariant and run: the first is the one to replay.
  if (!failedInvariants_.insert(invariant).second) return;
  violations_.push_back({invariant, std::move(detail), steps_, now_, evidence});
}

std::string Checker::gateText(std::int32_t gate) const {
  const auto it = std::find_if(plant_.gates.begin(), plant_.gates.end(),
                               [&](const auto& g) { return g.id == gate; });
  if (it == plant_.gates.end()) return "gate " + std::to_string(gate) + " (not in the plant)";
  return "gate " + std::to_string(gate) + " \"" + it->address + "\"";
}

std::string Checker::signalText(SignalKey key) const {
  for (const auto& rtu : plant_.rtus) {
    // The signal index is checked against the RTU's signal count, and if no RTU matches, the
    // fallback text gives the raw address and index.
    if (rtu.address == key.first && key.second < rtu.signals.size()) {
      return rtu.name + ":" + rtu.signals[key.second].name;
    }
  }
  return "RTU " + std::to_string(key.first) + " signal " + std::to_string(key.second);
}

std::optional<SignalKey> Checker::ownSignal(std::int32_t gate) const {
  const auto it = targets_.find(gate);
  if (it == targets_.end() || !it->second.namesSignal()) return std::nullopt;
  // The target's RTU index points into plant_.rtus, while the key holds that RTU's address.
  return SignalKey{plant_.rtus[*it->second.rtu].address, *it->second.signal};
}

void Checker::afterStep(const PlantRun& run, const HostStep& step) {
  ++steps_;
  // The counters are updated first, so a violation found in this step carries this step's number
  // and end time.
  now_ = step.endedAt;
  const auto handed = truth_.update(run.network());
  if (step.kind == HostStep::Kind::Compiled) compiled_[step.gate] = step.result == VPI_DONE;
  notePollSave(step, requestsBefore_);
  for (const auto& h : handed) {
    // Injected deliveries up to and including this hand-over's own delivery are noted before it is
    // checked, so any taint is already known.
    if (h.delivery) noteInjectedReplies(*h.delivery + 1);
    checkHandOver(h);
    noteLearnt(h);
  }
  noteInjectedReplies(truth_.deliveries().size());
  judgePollAnswers();
  switch (step.kind) {
    case HostStep::Kind::Read:
      checkRead(step);
      noteRead(step);
      break;
    case HostStep::Kind::Wrote:
      checkWrite(step, requestsBefore_);
      break;
    default:
      break;
  }
  checkBound(step);
  checkReceiving(step);
  checkPlantWire();
  checkMsdFile();
  if (step.kind == HostStep::Kind::Read || step.kind == HostStep::Kind::Stopped) {
    checkRecovery(run, step.scan, step.kind == HostStep::Kind::Stopped);
  }
  // The request count is saved for the next step's poll and write checks.
  requestsBefore_ = truth_.requestsSeen();
}

}  // namespace dedado::simulation
