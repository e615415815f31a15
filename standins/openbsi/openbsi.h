#pragma once
// The OpenBSI stand-in's control API: which backend answers, and the record of every call made.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "openbsi/backend.h"

namespace standin::bsi {

struct SentMessage {
  Header header{};
  std::vector<std::uint8_t> data;
  std::int32_t length = 0;  // as passed
  std::int32_t result = 0;
  std::thread::id thread;
  std::uint64_t at = 0;        // virtual milliseconds
  std::uint64_t sequence = 0;  // its place among all records of the stand-ins (clock::stamp)

  std::uint16_t rtuAddress() const {
    return static_cast<std::uint16_t>(header[3] | header[4] << 8);
  }
  std::uint16_t msgId() const { return static_cast<std::uint16_t>(header[6] | header[7] << 8); }
  std::uint8_t function() const { return header[5]; }
};

// A message or failure that a receive handed to the caller (every result but "nothing there").
struct ReceivedMessage {
  Received message;
  std::thread::id thread;
  std::uint64_t at = 0;
  std::uint64_t sequence = 0;

  std::uint16_t rtuAddress() const {
    return static_cast<std::uint16_t>(message.header[3] | message.header[4] << 8);
  }
  std::uint16_t msgId() const {
    return static_cast<std::uint16_t>(message.header[6] | message.header[7] << 8);
  }
  std::uint16_t msgType() const {
    return static_cast<std::uint16_t>(message.header[8] | message.header[9] << 8);
  }
};

struct Registration {
  std::int32_t arg1;
  std::int32_t arg2;
  std::int32_t arg3;
  std::string name;
};

struct CallCounts {
  std::uint64_t unregister = 0;
  std::uint64_t netFileVer = 0;
  std::uint64_t receive = 0;
  std::uint64_t routeAlarms = 0;
  std::uint64_t routeRbe = 0;
  std::uint64_t alarmThrottle = 0;
  std::uint64_t buffStats = 0;
  std::uint64_t forceTimeSync = 0;
};

// Back to the scripted backend with nothing queued and nothing recorded.
void reset();

// Replaces the backend; nullptr restores the scripted one.
void setBackend(std::shared_ptr<Backend> replacement);

std::vector<SentMessage> sent();
// The records from index `first` on.
std::vector<SentMessage> sentSince(std::size_t first);
std::vector<ReceivedMessage> receivedSince(std::size_t first);
// Called on the sending thread for every message sent, after it is recorded and before
// BSISendData returns: a test plays what happens while the sender is still inside the call.
// nullptr removes it; `reset` removes it too.
void setSendHook(std::function<void(const SentMessage&)> hook);
void clearSent();
// Forgets the messages sent and received before these indexes (a reader that has taken them, and
// keeps its place by index, lets them go; see platform/call_details.h).
void forgetRecordsBefore(std::size_t sent, std::size_t received);
std::vector<Registration> registrations();
std::vector<std::string> nodeLookups();
std::vector<std::uint16_t> nodeInfoLengths();       // infoLength as the caller set it
std::vector<std::uint16_t> buffStatsLengths();      // statsLength as the caller set it
std::vector<std::uint16_t> receiveHeaderLengths();  // headerLength before each receive
std::vector<std::int32_t> receiveSizes();
std::vector<std::int32_t> routeArguments();  // alarm routing, then RBE routing, in call order
CallCounts counts();

}  // namespace standin::bsi
