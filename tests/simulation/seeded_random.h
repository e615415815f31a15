#pragma once
// The one source of every random choice of a seeded run: SplitMix64, written out here so that a
// seed draws the same plant with any compiler and standard library (the distributions of <random>
// differ between implementations).

#include <cstdint>
#include <vector>

namespace dedado::simulation {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // 0 to bound - 1; 0 when bound is 0. The slight bias of the modulo does not matter here.
  std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }

  // low to high, both included.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(high - low) + 1));
  }

  // true with a probability of `percent` in 100.
  bool chance(unsigned percent) { return below(100) < percent; }

  // A number in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

  // A new generator for a part of the draw, so that drawing more in one part leaves the others
  // as they were.
  SeededRandom split() { return SeededRandom(next()); }

 private:
  std::uint64_t state_;
};

}  // namespace dedado::simulation
