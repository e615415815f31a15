#include "story/journal.h"

#include <algorithm>

namespace dedado::tools {

Journal::Journal(std::shared_ptr<standin::sim::Network> network) : network_(std::move(network)) {}

void Journal::collect() {
  for (auto& line : standin::host::logSince(logSeen_)) {
    ++logSeen_;
    pending_.push_back({line.stamp.at, line.stamp.sequence, line.thread, std::move(line)});
  }
  for (auto& put : standin::host::putValuesSince(valuesSeen_)) {
    ++valuesSeen_;
    pending_.push_back({put.stamp.at, put.stamp.sequence, put.thread, put});
  }
  for (auto& status : standin::host::commStatusReportsSince(statusSeen_)) {
    ++statusSeen_;
    pending_.push_back({status.stamp.at, status.stamp.sequence, {}, status});
  }
  for (auto& message : standin::bsi::sentSince(sentSeen_)) {
    ++sentSeen_;
    pending_.push_back({message.at, message.sequence, message.thread, std::move(message)});
  }
  for (auto& message : standin::bsi::receivedSince(receivedSeen_)) {
    ++receivedSeen_;
    pending_.push_back({message.at, message.sequence, message.thread, std::move(message)});
  }
  if (network_) {
    for (auto& happening : network_->happeningsSince(happeningsSeen_)) {
      ++happeningsSeen_;
      pending_.push_back({happening.at, happening.sequence, {}, std::move(happening)});
    }
  }
}

void Journal::note(standin::clock::Stamp stamp, std::string text, bool human) {
  pending_.push_back(
      {stamp.at, stamp.sequence, std::this_thread::get_id(), HostNote{std::move(text), human}});
}

std::vector<Entry> Journal::release(std::uint64_t upTo) {
  // By time first: a plant happening is played when a call next reaches the network, at the time
  // it was due; within a millisecond the sequence keeps the order of the calls.
  std::ranges::sort(pending_, [](const Entry& a, const Entry& b) {
    return a.at != b.at ? a.at < b.at : a.sequence < b.sequence;
  });
  const auto split = std::ranges::find_if(pending_, [upTo](const Entry& e) { return e.at > upTo; });
  std::vector<Entry> released(std::make_move_iterator(pending_.begin()),
                              std::make_move_iterator(split));
  pending_.erase(pending_.begin(), split);
  return released;
}

std::vector<Entry> Journal::releaseAll() {
  return release(UINT64_MAX);
}

}  // namespace dedado::tools
