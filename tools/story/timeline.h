#pragma once
// The timeline as people read it: each line with the clock time it happened at, in order; a line
// that repeats within a few seconds of itself is folded, and said once the repeats stop ("x47 more
// between 21.4 s and 33.9 s"). The full log (output/log_output) keeps every line unfolded.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace dedado::tools {

class Timeline {
 public:
  // A repeat within this much clock time of the line's last appearance is folded.
  static constexpr std::uint64_t FOLD_WINDOW_MS = 3000;

  explicit Timeline(std::ostream& out) : out_(out) {}

  // A line of the human view, at clock time `at` (never earlier than the lines before it).
  void show(std::uint64_t at, const std::string& text);

  // Says the folds whose lines have been quiet since before `now - FOLD_WINDOW_MS`, stamped `now`.
  void closeQuietFolds(std::uint64_t now);
  void closeAllFolds(std::uint64_t now);

 private:
  struct Fold {
    std::uint64_t lastAt = 0;
    std::uint64_t repeats = 0;
    std::uint64_t firstRepeatAt = 0;
  };
  void sayFold(std::uint64_t now, const std::string& text, const Fold& fold);

  std::ostream& out_;
  std::map<std::string, Fold> folds_;
};

}  // namespace dedado::tools
