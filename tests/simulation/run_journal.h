#pragma once
// The journal of a run: every record the stand-ins kept (log lines, values handed over, status
// reports, messages sent and received, the plant's happenings and signal changes) and every step
// of the host, in a fixed text form, folded into a 64-bit FNV-1a hash as it grows. Two runs of one
// seed must give the same hash. Threads are named by their part (the host's, the receive
// thread), not by their ids, which differ from run to run.

#include <cstdint>
#include <string>
#include <thread>

#include "openbsi/network.h"
#include "plant_run.h"

namespace dedado::simulation {

class RunJournal {
 public:
  // Folds in everything the stand-ins recorded since the last call, then the step.
  void add(standin::sim::Network& network, const HostStep& step);

  [[nodiscard]] std::uint64_t hash() const { return hash_; }
  [[nodiscard]] std::uint64_t entries() const { return entries_; }

 private:
  void line(const std::string& text);
  char thread(std::thread::id id) const { return id == host_ ? 'h' : 'r'; }

  std::thread::id host_ = std::this_thread::get_id();
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
  std::uint64_t entries_ = 0;
  std::size_t logSeen_ = 0;
  std::size_t putsSeen_ = 0;
  std::size_t statusSeen_ = 0;
  std::size_t sentSeen_ = 0;
  std::size_t receivedSeen_ = 0;
  std::size_t happeningsSeen_ = 0;
  std::size_t changesSeen_ = 0;
};

}  // namespace dedado::simulation
