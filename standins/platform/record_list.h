#pragma once
// A list of the records a stand-in keeps for its readers. Every record keeps its index among all
// recorded since the list was last cleared, so that a reader keeps its place by index; the records
// before an index every reader has taken may be forgotten, so that a reader that runs for days
// keeps no growing history. The owner locks around every call.

#include <cstddef>
#include <deque>
#include <vector>

namespace standin {

template <typename T>
class RecordList {
 public:
  void add(T record) { records_.push_back(std::move(record)); }

  // How many were recorded since the last clear, forgotten ones included.
  [[nodiscard]] std::size_t count() const { return forgotten_ + records_.size(); }
  // The records kept, from index `first` on.
  [[nodiscard]] std::vector<T> since(std::size_t first) const {
    const std::size_t from = first > forgotten_ ? first - forgotten_ : 0;
    if (from >= records_.size()) return {};
    return {records_.begin() + static_cast<std::ptrdiff_t>(from), records_.end()};
  }
  [[nodiscard]] std::vector<T> all() const { return since(0); }
  [[nodiscard]] const std::deque<T>& kept() const { return records_; }

  // Forgets the records before index `index`; their indexes stay taken.
  void forgetBefore(std::size_t index) {
    while (forgotten_ < index && !records_.empty()) {
      records_.pop_front();
      ++forgotten_;
    }
  }
  void clear() {
    records_.clear();
    forgotten_ = 0;
  }

 private:
  std::deque<T> records_;
  std::size_t forgotten_ = 0;
};

}  // namespace standin
