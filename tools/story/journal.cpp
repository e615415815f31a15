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
    network_->forgetHappeningsBefore(happeningsSeen_);
  }
  // Everything taken is the journal's now; the stand-ins need not keep it.
  standin::host::forgetRecordsBefore(logSeen_, valuesSeen_, statusSeen_);
  standin::bsi::forgetRecordsBefore(sentSeen_, receivedSeen_);
}

void Journal::record(standin::clock::Stamp stamp, HostFact fact) {
  pending_.push_back({stamp.at, stamp.sequence, std::this_thread::get_id(), std::move(fact)});
}

std::vector<Entry> Journal::release(std::uint64_t upTo) {
  // By time first: a plant happening is played when a call next reaches the network, at the time
  // it was due; within a millisecond the sequence keeps the order of the calls. The entries are
  // put in order by their places, each moved once.
  std::vector<std::uint32_t> order(pending_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [this](std::uint32_t a, std::uint32_t b) {
    const Entry& x = pending_[a];
    const Entry& y = pending_[b];
    return x.at != y.at ? x.at < y.at : x.sequence < y.sequence;
  });
  std::vector<Entry> released;
  std::vector<Entry> later;
  for (const std::uint32_t i : order) {
    (pending_[i].at <= upTo ? released : later).push_back(std::move(pending_[i]));
  }
  pending_ = std::move(later);
  return released;
}

std::vector<Entry> Journal::releaseAll() {
  return release(UINT64_MAX);
}

}  // namespace dedado::tools
