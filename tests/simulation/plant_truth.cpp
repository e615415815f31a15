/*
 * Keeps a growing record of what the simulated network did, pulled in by cursors so each update
 * takes only what is new. The record covers signal changes per RTU and signal, each RTU's database
 * version transitions, requests and deliveries. update also pairs each value the host stored with
 * the delivery taken just before it. The queries use these records to tell which rebuild the
 * driver could know of by a given delivery sequence.
 */
#include "plant_truth.h"

namespace dedado::simulation {

std::vector<HandOver> PlantTruth::update(standin::sim::Network& network) {
  for (auto& change : network.changesSince(changesSeen_)) {
    ++changesSeen_;
    auto& versions = versions_[change.rtuAddress];
    // Only transitions are kept: changes under versions 3, 3, 4 give two entries, each stamped
    // with the time it first appeared.
    if (versions.empty() || versions.back().second != change.dbVersion) {
      versions.emplace_back(change.at, change.dbVersion);
    }
    histories_[{change.rtuAddress, change.signal}].push_back(std::move(change));
  }
  for (auto& request : network.requestsSince(requests_.size())) {
    requests_.push_back(std::move(request));
  }
  for (auto& delivery : network.deliveriesSince(deliveries_.size())) {
    deliveries_.push_back(std::move(delivery));
  }

  // The values handed over, each after the message the receive thread took before it.
  std::vector<HandOver> handed;
  const auto puts = standin::host::putValuesSince(putsSeen_);
  putsSeen_ += puts.size();
  auto takeDelivery = [&] {
    const auto& delivery = deliveries_[nextDelivery_];
    const auto& origin = delivery.origin;
    if (origin.versionSent && !origin.injected) {
      // try_emplace keeps the earliest sequence at which each version reached the driver; injected
      // deliveries never count.
      versionSeen_[origin.rtuAddress].try_emplace(*origin.versionSent, delivery.sequence);
    }
    current_ = nextDelivery_++;
  };
  // Every delivery with a lower sequence than the put is taken first, so current_ names the last
  // delivery before that value.
  for (const auto& put : puts) {
    while (nextDelivery_ < deliveries_.size() &&
           deliveries_[nextDelivery_].sequence < put.stamp.sequence) {
      takeDelivery();
    }
    handed.push_back({put, current_});
  }
  while (nextDelivery_ < deliveries_.size()) takeDelivery();
  return handed;
}

const std::vector<standin::sim::SignalChange>& PlantTruth::history(SignalKey key) const {
  static const std::vector<standin::sim::SignalChange> none;
  const auto it = histories_.find(key);
  return it == histories_.end() ? none : it->second;
}

std::optional<std::uint16_t> PlantTruth::msdUnder(SignalKey key, std::uint16_t version) const {
  std::optional<std::uint16_t> msd;
  for (const auto& change : history(key)) {
    if (change.dbVersion == version) msd = change.state.msd;
  }
  return msd;
}

std::vector<std::pair<std::uint64_t, std::uint16_t>> PlantTruth::versions(
    std::uint16_t rtuAddress) const {
  const auto it = versions_.find(rtuAddress);
  return it == versions_.end() ? std::vector<std::pair<std::uint64_t, std::uint16_t>>{}
                               : it->second;
}

std::uint64_t PlantTruth::knownRebuild(std::uint16_t rtuAddress, std::uint64_t sequence) const {
  const auto versions = versions_.find(rtuAddress);
  const auto seen = versionSeen_.find(rtuAddress);
  if (versions == versions_.end() || seen == versionSeen_.end()) return 0;
  const auto& list = versions->second;
  // The latest rebuild k (k >= 1) such that the driver saw version k or a later one.
  for (std::size_t k = list.size(); k-- > 1;) {
    for (std::size_t later = k; later < list.size(); ++later) {
      const auto it = seen->second.find(list[later].second);
      if (it != seen->second.end() && it->second <= sequence) return list[k].first;
    }
  }
  return 0;
}

bool PlantTruth::rebuiltBetween(std::uint16_t rtuAddress, std::uint64_t from,
                                std::uint64_t to) const {
  const auto it = versions_.find(rtuAddress);
  if (it == versions_.end()) return false;
  for (std::size_t k = 1; k < it->second.size(); ++k) {
    // Bounds are inclusive, and only entries from index 1 count as rebuilds.
    if (it->second[k].first >= from && it->second[k].first <= to) return true;
  }
  return false;
}

}  // namespace dedado::simulation
