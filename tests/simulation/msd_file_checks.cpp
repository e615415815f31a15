// msd-mapping, msd-kept, poll-saved: the MSD database file, read whenever a save replaced it.

#include <sys/stat.h>
#include <algorithm>

#include "checker.h"
#include "outside/openbsi.h"
#include "outside/vpi.h"

namespace dedado::simulation {

namespace {

std::string recordText(const MsdRecord& record) {
  char text[64];
  std::snprintf(text, sizeof text, "RTU %u, MSD 0x%04X, version %u", record.rtuAddress, record.msd,
                record.dbVersion);
  return text;
}

}  // namespace

// Whether the gate's MSD, as the file this run found holds it, names another signal of the gate's
// own RTU under the database version it was saved with, while the gate has not learnt its MSD in
// this run: the gate's address moved to another signal of the same RTU since the file was saved.
// The driver cannot see it (the README says so: poll after changing addresses within an RTU), so
// such a gate is not judged by the signal it names. The RTU may reach that version only later in
// the run (a rebuild to the version the file was saved at), so this is asked each time.
bool Checker::crossed(std::int32_t gate) const {
  if (learnt_.contains(gate)) return false;
  const auto target = targets_.find(gate);
  const auto record = before_.find(gate);
  if (target == targets_.end() || !target->second.rtu || record == before_.end()) return false;
  const auto& rtu = plant_.rtus[*target->second.rtu];
  if (record->second.rtuAddress != rtu.address || record->second.msd == 0) return false;
  for (std::size_t s = 0; s < rtu.signals.size(); ++s) {
    if (s == target->second.signal) continue;
    if (truth_.msdUnder({rtu.address, s}, record->second.dbVersion) == record->second.msd) {
      return true;
    }
  }
  return false;
}

// An injected malformed reply may teach a gate any MSD (a reply read by name takes its MSD and
// version from whatever follows its value, the receive buffer's fill among it): such a gate is
// not judged by the signal it names until a well-formed message that surely teaches its MSD hands
// it its own signal again.
void Checker::noteLearnt(const HandOver& handed) {
  if (!handed.delivery) return;
  const auto& origin = truth_.deliveries()[*handed.delivery].origin;
  const std::int32_t gate = handed.put.gateId;
  if (origin.injected) {
    tainted_.insert(gate);
    learnt_.erase(gate);
    return;
  }
  const auto own = ownSignal(gate);
  if (!own || origin.rtuAddress != own->first) return;
  // Whether the driver surely stored the MSD and version the message carried: an alarm or RBE
  // record always does, as does an answer to a poll; an answer to a read by name only when the
  // gate had no MSD as it came (an injected reply may have set one just before).
  const auto& delivery = truth_.deliveries()[*handed.delivery];
  const auto type =
      static_cast<std::uint16_t>(delivery.message.header[8] | delivery.message.header[9] << 8);
  bool stored = type == MSG_ALARM || type == MSG_RBE;
  for (const auto& poll : polls_) {
    if (origin.answers && *origin.answers >= poll.firstRequest &&
        *origin.answers < poll.endRequest) {
      stored = true;
    }
  }
  // The element the gate took is known only when no other element of the message holds its value
  // (a report of many logical signals carries many an "off"): only then did it surely learn.
  if (!handed.put.raw) return;
  std::size_t alike = 0;
  bool ownOne = false;
  for (const auto& element : origin.carried) {
    if (!element || !holdsRaw(element->state, *handed.put.raw)) continue;
    ++alike;
    ownOne = ownOne || element->signal == own->second;
  }
  if (!ownOne || alike != 1) return;
  if (stored) tainted_.erase(gate);
  if (origin.versionSent) learnt_.insert(gate);
}

// An injected malformed reply is walked over the RTU's gates from its msg id on, and read from
// the receive buffer's fill it can refuse every one of them (an empty body reads as 255 elements,
// each refused): during a poll a refusal forgets the gate's MSD. Which gates it reached leaves no
// trace but the driver's own table, so every gate of that RTU counts as reached.
void Checker::noteInjectedReplies(std::size_t upTo) {
  const auto& deliveries = truth_.deliveries();
  for (; injectedSeen_ < deliveries.size() && injectedSeen_ < upTo; ++injectedSeen_) {
    const auto& d = deliveries[injectedSeen_];
    const auto type = static_cast<std::uint16_t>(d.message.header[8] | d.message.header[9] << 8);
    if (!d.origin.injected || type != MSG_RDB_REPLY) continue;
    for (const auto& [gate, target] : targets_) {
      if (target.rtu && plant_.rtus[*target.rtu].address == d.origin.rtuAddress) {
        tainted_.insert(gate);
        learnt_.erase(gate);
      }
    }
  }
}

void Checker::checkMsdFile() {
  struct stat status {};
  std::optional<std::pair<long long, std::uintmax_t>> stamp;
  if (stat("QelMSD.dat", &status) == 0) {
    stamp = {
        static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000LL + status.st_mtim.tv_nsec,
        static_cast<std::uintmax_t>(status.st_ino)};
  }
  const bool saved = stamp != fileStamp_;
  fileStamp_ = stamp;
  if (!saved) return;
  const MsdFile file = readMsdFile();
  auto recordOf = [&](std::int32_t gate) {
    const auto it = file.find(gate);
    return it == file.end() ? MsdRecord{} : it->second;
  };

  {
    // msd-mapping: a gate that learnt its MSD in this run is mapped to its own signal's MSD.
    counted("msd-mapping");
    for (const std::int32_t gate : learnt_) {
      if (tainted_.contains(gate)) continue;
      const auto own = ownSignal(gate);
      const MsdRecord record = recordOf(gate);
      if (!own || record.rtuAddress != own->first || record.msd == 0) continue;
      const auto expected = truth_.msdUnder(*own, record.dbVersion);
      if (!expected || *expected != record.msd) {
        fail("msd-mapping", "the MSD file maps " + gateText(gate) + " (" + signalText(*own) +
                                ") to " + recordText(record) + ", which is not its signal's (" +
                                (expected ? "its MSD then was " + std::to_string(*expected)
                                          : std::string("the RTU never had that version")) +
                                ")");
      }
    }

    // msd-kept: records of gates this plant does not have are kept as they were; a record that
    // is right for its RTU's database as it stands stays until that database changes.
    counted("msd-kept");
    for (const auto& [gate, record] : before_) {
      if (targets_.contains(gate)) continue;
      if (recordOf(gate) != record) {
        fail("msd-kept", "the MSD file lost the record of " + gateText(gate) + " (" +
                             recordText(record) + ") that it held before the run; now " +
                             recordText(recordOf(gate)));
      }
    }
    for (const auto& gate : plant_.gates) {
      const auto own = ownSignal(gate.id);
      const auto target = targets_.find(gate.id);
      if (!own || target->second.form != GateTarget::Form::Plain || !compiled_[gate.id] ||
          tainted_.contains(gate.id)) {
        continue;
      }
      const auto previous = saved_.find(gate.id);
      if (previous == saved_.end()) continue;
      const MsdRecord& held = previous->second;
      const auto versions = truth_.versions(own->first);
      const bool current = !versions.empty() && versions.back().second == held.dbVersion;
      const auto msd = truth_.msdUnder(*own, held.dbVersion);
      if (held.rtuAddress != own->first || held.msd == 0 || !current || msd != held.msd) continue;
      // A record right for another database the RTU held in this run replaced it by a database
      // change: learnt while the RTU had that database (before its rebuild back to the version
      // held), not lost.
      const MsdRecord now = recordOf(gate.id);
      const bool heldInThisRun = std::any_of(versions.begin(), versions.end(), [&](const auto& v) {
        return v.second == now.dbVersion;
      });
      if (now.rtuAddress == held.rtuAddress && now.dbVersion != held.dbVersion && heldInThisRun &&
          truth_.msdUnder(*own, now.dbVersion) == now.msd) {
        continue;
      }
      if (now != held) {
        fail("msd-kept", "the MSD file lost the record of " + gateText(gate.id) + " (" +
                             recordText(held) + "), right for " + signalText(*own) +
                             " and its RTU's database as it stands; now " +
                             recordText(recordOf(gate.id)));
      }
    }
    saved_ = file;
  }
}

// A poll that reported done has saved the file as it stands now. Noted before the step's
// hand-overs are checked: those of the poll's own answers are judged against it.
void Checker::notePollSave(const HostStep& step, std::size_t requestsBefore) {
  const auto target = targets_.find(step.gate);
  if (step.kind != HostStep::Kind::Wrote || step.result != VPI_DONE || target == targets_.end() ||
      target->second.form != GateTarget::Form::Poll) {
    return;
  }
  PollSave save;
  save.firstRequest = requestsBefore;
  save.endRequest = truth_.requestsSeen();
  save.file = readMsdFile();
  save.tainted = tainted_;
  save.rebuilt =
      target->second.rtu &&
      truth_.rebuiltBetween(plant_.rtus[*target->second.rtu].address, step.startedAt, step.endedAt);
  polls_.push_back(std::move(save));
}

// An answer to one of a done poll's requests, handed to `handed.put.gateId` as its own signal's
// element: the file that poll saved must map the gate to that element's MSD. A poll that saved
// before its last answer came has not. Judged once the step's hand-overs are all taken, so that a
// gate an injected message reached meanwhile is known.
void Checker::checkPollSaved(const HandOver& handed, const standin::sim::CarriedSignal& element) {
  const auto& origin = truth_.deliveries()[*handed.delivery].origin;
  const std::size_t request = *origin.answers;
  for (std::size_t p = 0; p < polls_.size(); ++p) {
    const auto& poll = polls_[p];
    if (request < poll.firstRequest || request >= poll.endRequest || poll.rebuilt) continue;
    pollAnswers_.push_back({p, handed.put.gateId, origin.rtuAddress, element.state.msd});
  }
}

void Checker::judgePollAnswers() {
  for (const auto& answer : pollAnswers_) {
    const auto& poll = polls_[answer.poll];
    if (tainted_.contains(answer.gate) || poll.tainted.contains(answer.gate)) continue;
    counted("poll-saved");
    const auto it = poll.file.find(answer.gate);
    const MsdRecord record = it == poll.file.end() ? MsdRecord{} : it->second;
    if (record.rtuAddress != answer.rtu || record.msd != answer.msd) {
      fail("poll-saved", "an MSD poll of RTU " + std::to_string(answer.rtu) +
                             " reported done with its file holding " + recordText(record) +
                             " for " + gateText(answer.gate) +
                             ", whose answer from the poll gives MSD " +
                             std::to_string(answer.msd));
    }
  }
  pollAnswers_.clear();
}

}  // namespace dedado::simulation
