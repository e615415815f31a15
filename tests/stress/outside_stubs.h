#pragma once
// The outside calls of the driver for the two-thread stress program: every call the module makes
// across its boundary, none of them taking a lock. ThreadSanitizer sees an access of the host's
// thread and one of the receive thread as ordered only where the driver itself orders them, so a
// plain access to a shared gate field shows as the data race it is.
//
// Counters are relaxed atomics: they order nothing between the threads. The receive call hands
// out a stream of messages laid out before the threads start, over and over, one per call.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dedado::stress {

// One result of BSIReceiveData: the result code, and for a message its header and body.
struct StreamMessage {
  std::int32_t result = 1;
  std::array<std::uint8_t, 20> header{};
  std::vector<std::uint8_t> body;
};

struct CallCounts {
  std::atomic<std::uint64_t> logLines{0};
  std::atomic<std::uint64_t> writeTimeoutLines{0};   // "... got no reply in time"
  std::atomic<std::uint64_t> writeInFlightLines{0};  // a write refused for another in flight
  std::atomic<std::uint64_t> sends{0};
  std::atomic<std::uint64_t> receives{0};
  std::atomic<std::uint64_t> cooks{0};
  std::atomic<std::uint64_t> putValues{0};
  std::atomic<std::uint64_t> timedPutValues{0};
  std::atomic<std::uint64_t> commStatusCalls{0};
  std::atomic<std::uint64_t> lookupsByName{0};
  std::atomic<std::uint64_t> alarmThrottles{0};
  std::atomic<std::uint64_t> unregisters{0};
  std::atomic<std::uint64_t> clientsRemoved{0};
};

CallCounts& counts();

// The stream BSIReceiveData hands out, cycling. Set before the receive thread starts; the
// vector must outlive it.
void installStream(const std::vector<StreamMessage>& stream);

// Makes the host's message wait report 0, which ends the receive thread.
void endHostWait();

}  // namespace dedado::stress
