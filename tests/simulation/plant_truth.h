#pragma once
// The plant's own account of a run, kept as it grows: every state of every signal, every database
// rebuild, every request the driver sent and what the RTU made of it, every message handed to the
// driver with what it carried, and the values the host was handed, each traced to the message it
// came from. Read from the simulated network's and the host stand-in's records, never from the
// driver's log.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "host/host_runtime.h"
#include "openbsi/network.h"
#include "plant/plant.h"

namespace dedado::simulation {

using SignalKey = std::pair<std::uint16_t, std::size_t>;  // RTU address, signal index

// A value handed to the host, with the message it came from.
struct HandOver {
  standin::host::PutValue put;
  std::optional<std::size_t> delivery;  // index into deliveries(); none: before any message
};

class PlantTruth {
 public:
  explicit PlantTruth(const standin::plant::Plant& plant) : plant_(plant) {}

  // Takes what the stand-ins recorded since the last call; answers the new hand-overs, in order.
  std::vector<HandOver> update(standin::sim::Network& network);

  [[nodiscard]] const std::vector<standin::sim::Delivery>& deliveries() const {
    return deliveries_;
  }
  [[nodiscard]] const std::vector<standin::sim::Request>& requests() const { return requests_; }
  [[nodiscard]] std::size_t requestsSeen() const { return requests_.size(); }

  // The signal's states in order (the first is its state when its RTU was added).
  [[nodiscard]] const std::vector<standin::sim::SignalChange>& history(SignalKey key) const;
  // Whether the signal was in a state that `matches` at some instant from `from` to `to`
  // (virtual milliseconds, both included).
  template <typename Match>
  [[nodiscard]] bool heldBetween(SignalKey key, std::uint64_t from, std::uint64_t to,
                                 Match matches) const {
    const auto& states = history(key);
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::uint64_t begin = states[i].at;
      const bool last = i + 1 == states.size();
      if (begin > to) break;
      if (!last && states[i + 1].at < from) continue;
      if (matches(states[i].state)) return true;
    }
    return false;
  }
  // The MSD the signal had under database version `version` of its RTU in this run, if it ever
  // had that version.
  [[nodiscard]] std::optional<std::uint16_t> msdUnder(SignalKey key, std::uint16_t version) const;
  // The RTU's database versions in this run, in order, with when each began.
  [[nodiscard]] std::vector<std::pair<std::uint64_t, std::uint16_t>> versions(
      std::uint16_t rtuAddress) const;
  // When the latest rebuild of the RTU that the driver knew of by `sequence` happened: the driver
  // knows of a rebuild once a message the RTU built after it, carrying its database version in
  // its bytes, has been handed to the driver. 0 when it knew of none.
  [[nodiscard]] std::uint64_t knownRebuild(std::uint16_t rtuAddress, std::uint64_t sequence) const;
  // Whether the RTU's database was rebuilt from `from` to `to`.
  [[nodiscard]] bool rebuiltBetween(std::uint16_t rtuAddress, std::uint64_t from,
                                    std::uint64_t to) const;

 private:
  const standin::plant::Plant& plant_;
  std::map<SignalKey, std::vector<standin::sim::SignalChange>> histories_;
  std::map<std::uint16_t, std::vector<std::pair<std::uint64_t, std::uint16_t>>> versions_;
  // Per RTU: the sequence at which the driver was first handed each database version.
  std::map<std::uint16_t, std::map<std::uint16_t, std::uint64_t>> versionSeen_;
  std::vector<standin::sim::Delivery> deliveries_;
  std::vector<standin::sim::Request> requests_;
  std::size_t changesSeen_ = 0;
  std::size_t putsSeen_ = 0;
  std::size_t nextDelivery_ = 0;  // the first delivery not yet merged with the hand-overs
  std::optional<std::size_t> current_;
};

}  // namespace dedado::simulation
