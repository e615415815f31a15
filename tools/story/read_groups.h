#pragma once
// Reads whose result changed, grouped for the timeline: the gates whose reads went the same way
// (first read pending, done to failed ...) within a scan are told in one line, at the moment of
// the first of them, at the latest READ_GROUP_MS after it.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/test_clock.h"

namespace dedado::tools {

class ReadGroups {
 public:
  // A group is told at the latest this long after its first change.
  static constexpr std::uint64_t READ_GROUP_MS = 2000;

  struct Group {
    standin::clock::Stamp first;  // the first change's
    std::optional<std::int32_t> before;
    std::int32_t after = 0;
    std::vector<std::int32_t> gates;
  };

  // Gate `gate`'s read went from `before` (none: its first read) to `after`, at `stamp`.
  void changed(standin::clock::Stamp stamp, std::int32_t gate, std::optional<std::int32_t> before,
               std::int32_t after);
  // The groups begun READ_GROUP_MS or more before `now` (every group with `all`), taken out.
  std::vector<Group> close(std::uint64_t now, bool all);
  // The first change of the earliest group still open: nothing after it may be told before it.
  [[nodiscard]] std::optional<std::uint64_t> earliestOpen() const;

 private:
  std::map<std::pair<std::int32_t, std::int32_t>, Group> open_;
};

}  // namespace dedado::tools
