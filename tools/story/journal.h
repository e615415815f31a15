#pragma once
// Everything that happened in a run, in the order it happened: the driver's log lines, the values
// it handed to the host, its communication-status reports, the messages it sent and received (as
// the stand-ins recorded them, each with its clock time and place in one sequence), the simulated
// plant's happenings, and the host's own steps. The journal takes what is new from the stand-ins
// whenever asked (and lets the stand-ins forget it) and hands entries out in the true order up to
// a given time; later ones wait.

#include <cstdint>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include "host/host_runtime.h"
#include "openbsi/network.h"
#include "openbsi/openbsi.h"
#include "platform/test_clock.h"
#include "story/host_facts.h"

namespace dedado::tools {

struct Entry {
  std::uint64_t at = 0;
  std::uint64_t sequence = 0;
  std::thread::id thread;
  std::variant<standin::host::LogLine, standin::host::PutValue, standin::host::CommStatus,
               standin::bsi::SentMessage, standin::bsi::ReceivedMessage, standin::sim::Happening,
               HostFact>
      what;
};

class Journal {
 public:
  explicit Journal(std::shared_ptr<standin::sim::Network> network);

  // Takes what the stand-ins recorded since the last call, and lets them forget it.
  void collect();
  // The host's own step, at the stamp given (taken when it happened), on the calling thread.
  void record(standin::clock::Stamp stamp, HostFact fact);

  // Entries up to clock time `upTo`, in the order they happened. Those after it stay for later.
  std::vector<Entry> release(std::uint64_t upTo);
  std::vector<Entry> releaseAll();

 private:
  std::shared_ptr<standin::sim::Network> network_;
  std::size_t logSeen_ = 0;
  std::size_t valuesSeen_ = 0;
  std::size_t statusSeen_ = 0;
  std::size_t sentSeen_ = 0;
  std::size_t receivedSeen_ = 0;
  std::size_t happeningsSeen_ = 0;
  std::vector<Entry> pending_;
};

}  // namespace dedado::tools
