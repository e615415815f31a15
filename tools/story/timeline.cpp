/*
 * Folds repeats of the same timeline text. show prints a line, or, if the same text was shown
 * within FOLD_WINDOW_MS, only counts the repeat in folds_, which is keyed by the exact text. A
 * counted fold is said later, stamped with the time it is said. That happens through
 * closeQuietFolds once the text has been quiet past the window, through closeAllFolds at the end,
 * or when the text comes back after the window.
 */
#include "story/timeline.h"

#include <cstdio>

#include "text/run_text.h"

namespace dedado::tools {

namespace {

std::string tenths(std::uint64_t milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
  return text;
}

}  // namespace

void Timeline::show(std::uint64_t at, const std::string& text) {
  auto it = folds_.find(text);
  // The window is measured from the last repeat, not the first. Lines at 10000, 12500 and 15000
  // all fold into one, since each gap is at most 3000.
  if (it != folds_.end() && at >= it->second.lastAt && at - it->second.lastAt <= FOLD_WINDOW_MS) {
    Fold& fold = it->second;
    if (fold.repeats++ == 0) fold.firstRepeatAt = at;
    fold.lastAt = at;
    return;
  }
  if (it != folds_.end() && it->second.repeats > 0) sayFold(at, text, it->second);
  // A shown line restarts its entry, so an earlier fold is said before the new line.
  folds_[text] = {at, 0, 0};
  out_ << clockStamp(at) << ' ' << text << '\n';
}

void Timeline::sayFold(std::uint64_t now, const std::string& text, const Fold& fold) {
  out_ << clockStamp(now) << "   x" << fold.repeats << " more ";
  // Both times are compared at tenth-of-a-second precision: repeats that fall within the same
  // tenth are said with a single "at".
  if (tenths(fold.firstRepeatAt) == tenths(fold.lastAt)) {
    out_ << "at " << tenths(fold.lastAt);
  } else {
    out_ << "between " << tenths(fold.firstRepeatAt) << " and " << tenths(fold.lastAt);
  }
  out_ << ": " << text << '\n';
}

void Timeline::closeQuietFolds(std::uint64_t now) {
  for (auto it = folds_.begin(); it != folds_.end();) {
    const Fold& fold = it->second;
    if (now < fold.lastAt || now - fold.lastAt <= FOLD_WINDOW_MS) {
      ++it;
      continue;
    }
    if (fold.repeats > 0) sayFold(now, it->first, fold);
    it = folds_.erase(it);
  }
}

void Timeline::closeAllFolds(std::uint64_t now) {
  for (const auto& [text, fold] : folds_) {
    if (fold.repeats > 0) sayFold(now, text, fold);
  }
  folds_.clear();
}

}  // namespace dedado::tools
