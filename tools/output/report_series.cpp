#include "output/report_series.h"

#include <algorithm>

namespace dedado::tools {

std::size_t Columns::of(std::uint64_t at) const {
  if (count <= 1 || span == 0) return 0;
  const std::uint64_t column = at / ((span + count - 1) / count);
  return std::min<std::size_t>(static_cast<std::size_t>(column), count - 1);
}

void Trend::add(const TrendPoint& point) {
  ++taken_;
  const std::size_t index = columns_.of(point.at);
  if (kept_.empty() || kept_.back().index != index) {
    kept_.push_back({index, point, point, point, point});
    return;
  }
  Column& column = kept_.back();
  if (point.host < column.low.host) column.low = point;
  if (point.host > column.high.host) column.high = point;
  column.last = point;
}

std::vector<TrendPoint> Trend::points() const {
  std::vector<TrendPoint> points;
  points.reserve(kept_.size() * 4);
  for (const Column& column : kept_) {
    TrendPoint four[] = {column.first, column.low, column.high, column.last};
    std::ranges::stable_sort(four, {}, &TrendPoint::at);
    for (const TrendPoint& point : four) {
      // The same moment twice (the first value is also the lowest ...) is drawn once.
      if (!points.empty() && points.back().at == point.at && points.back().host == point.host) {
        continue;
      }
      points.push_back(point);
    }
  }
  return points;
}

void Marks::add(Mark mark) {
  ++taken_;
  const std::size_t column = columns_.of(mark.at);
  // Marks come in time order: a like mark of the same column is among the last few kept.
  for (auto it = kept_.rbegin(); it != kept_.rend() && columns_.of(it->at) == column; ++it) {
    if (it->kind == mark.kind && it->state == mark.state) {
      ++it->more;
      return;
    }
  }
  kept_.push_back(std::move(mark));
}

void Bands::saw(std::uint64_t number, std::uint64_t from, std::optional<std::uint64_t> until,
                std::uint64_t errors) {
  if (number == 0) return;
  if (number == lastNumber_ && !kept_.empty()) {
    Band& band = kept_.back();
    band.until = until;
    band.errors = errorsBefore_ + errors;
    return;
  }
  const std::uint64_t outages = number > lastNumber_ ? number - lastNumber_ : 1;
  lastNumber_ = number;
  if (!kept_.empty()) {
    Band& last = kept_.back();
    // The last band's end was not seen: it ended by the time this one began.
    if (!last.until) last.until = from;
    if (columns_.of(*last.until) >= columns_.of(from)) {
      errorsBefore_ = last.errors;
      last.until = until;
      last.errors += errors;
      last.outages += outages;
      return;
    }
  }
  errorsBefore_ = 0;
  kept_.push_back({from, until, errors, outages});
}

}  // namespace dedado::tools
