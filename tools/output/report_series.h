#pragma once
// What the report keeps of a run that may last a day and hold 32768 gates: each gate's values and
// marks, thinned to the columns a chart can show. The run is cut into equal columns of time; in
// each, a trend keeps its first value, its lowest, its highest and its last (so a step line drawn
// from them reaches every extreme, and holds the right value at each column's end), and each kind
// of mark keeps its first occurrence in full and counts the others. What is kept does not grow
// with the run's length.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dedado::tools {

// The columns the run is cut into: `columns` of equal length over `span` milliseconds; a moment
// past the span falls in the last column.
struct Columns {
  std::uint64_t span = 1;
  std::size_t count = 1;

  [[nodiscard]] std::size_t of(std::uint64_t at) const;
};

struct TrendPoint {
  std::uint64_t at = 0;
  double host = 0.0;          // as the host took it
  std::optional<double> raw;  // as the RTU sent it
};

// A gate's host values over the run, as a step line: each value holds until the next.
class Trend {
 public:
  explicit Trend(Columns columns) : columns_(columns) {}

  // A value handed over; values come in time order.
  void add(const TrendPoint& point);
  // The kept values in time order: per column its first, lowest, highest and last.
  [[nodiscard]] std::vector<TrendPoint> points() const;
  [[nodiscard]] std::uint64_t taken() const { return taken_; }

 private:
  struct Column {
    std::size_t index = 0;
    TrendPoint first;
    TrendPoint low;
    TrendPoint high;
    TrendPoint last;
  };
  Columns columns_;
  std::vector<Column> kept_;
  std::uint64_t taken_ = 0;
};

// A mark on a gate's trend or an RTU's band: an alarm, an RBE value, a write, a refusal, a read
// that went pending or failed.
struct Mark {
  std::uint64_t at = 0;
  std::string kind;   // "alarm", "rbe", "write", "refusal", "read"
  std::string state;  // what became of it, where it matters: "done", "refused", "pending" ...
  std::optional<double> value;  // host value, where the mark sits on the trend
  std::string text;             // what the mark says on hover
  std::uint64_t more = 0;       // like marks in the same column, counted, not kept
};

// The marks of one gate: per column, the first of each kind and state, and a count of the rest.
class Marks {
 public:
  explicit Marks(Columns columns) : columns_(columns) {}

  void add(Mark mark);
  [[nodiscard]] const std::vector<Mark>& kept() const { return kept_; }
  [[nodiscard]] std::uint64_t taken() const { return taken_; }

 private:
  Columns columns_;
  std::vector<Mark> kept_;
  std::uint64_t taken_ = 0;
};

// A time an RTU was failing: from its first communication error to the first value after it
// (none: still failing when the run ended). Outages closer than a column are merged into one band.
struct Band {
  std::uint64_t from = 0;
  std::optional<std::uint64_t> until;
  std::uint64_t errors = 0;
  std::uint64_t outages = 1;  // outages merged into this band
};

class Bands {
 public:
  explicit Bands(Columns columns) : columns_(columns) {}

  // An outage as the facts hold it now: a new one (`number` higher than the last seen), or the
  // last one again, perhaps ended since.
  void saw(std::uint64_t number, std::uint64_t from, std::optional<std::uint64_t> until,
           std::uint64_t errors);
  [[nodiscard]] const std::vector<Band>& kept() const { return kept_; }

 private:
  Columns columns_;
  std::vector<Band> kept_;
  std::uint64_t lastNumber_ = 0;
  // Of the last band: what it held before its last outage was merged in.
  std::uint64_t errorsBefore_ = 0;
};

}  // namespace dedado::tools
