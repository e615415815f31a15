/*
 * Collects gates whose read result changed, one open group per pair of old and new result. close
 * hands out the groups old enough, or all of them, and earliestOpen tells the caller how far it
 * may tell.
 */
#include "story/read_groups.h"

namespace dedado::tools {

void ReadGroups::changed(standin::clock::Stamp stamp, std::int32_t gate,
                         std::optional<std::int32_t> before, std::int32_t after) {
  // A first read keys as -1, so every first read that ends in the same result joins one group.
  const std::pair<std::int32_t, std::int32_t> key{before.value_or(-1), after};
  auto [it, added] = open_.try_emplace(key);
  if (added) it->second = {stamp, before, after, {}};
  it->second.gates.push_back(gate);
}

std::vector<ReadGroups::Group> ReadGroups::close(std::uint64_t now, bool all) {
  std::vector<Group> closed;
  for (auto it = open_.begin(); it != open_.end();) {
    if (!all && now - it->second.first.at < READ_GROUP_MS) {
      ++it;
      continue;
    }
    closed.push_back(std::move(it->second));
    it = open_.erase(it);
  }
  return closed;
}

std::optional<std::uint64_t> ReadGroups::earliestOpen() const {
  std::optional<std::uint64_t> earliest;
  for (const auto& [key, group] : open_) {
    if (!earliest || group.first.at < *earliest) earliest = group.first.at;
  }
  return earliest;
}

}  // namespace dedado::tools
