// The OpenBSI C interface: record what the module passes, then ask the backend in force.

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "openbsi/openbsi.h"
#include "openbsi/scripted.h"
#include "outside/openbsi.h"
#include "platform/call_details.h"
#include "platform/record_list.h"
#include "platform/test_clock.h"
#include "wire/cursor.h"

namespace standin::bsi {

namespace {

// One mutex guards every field; calls into the backend run outside it, on a shared_ptr copied by
// backend(), so a blocking backend never holds up recording on other threads and a setBackend
// mid-call leaves the backend in use alive.
struct Recorder {
  std::mutex mutex;
  // Kept even while another backend is in force, so setBackend(nullptr) returns to it with
  // whatever is still queued on it.
  std::shared_ptr<Scripted> scripted = std::make_shared<Scripted>();
  std::shared_ptr<Backend> backend = scripted;
  RecordList<SentMessage> sent;
  RecordList<ReceivedMessage> received;
  std::vector<Registration> registrations;
  std::vector<std::string> nodeLookups;
  std::vector<std::uint16_t> nodeInfoLengths;
  std::vector<std::uint16_t> buffStatsLengths;
  std::vector<std::uint16_t> receiveHeaderLengths;
  std::vector<std::int32_t> receiveSizes;
  std::vector<std::int32_t> routeArguments;
  CallCounts counts;
  std::function<void(const SentMessage&)> sendHook;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

std::shared_ptr<Backend> backend() {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  return r.backend;
}

// A 16-bit field of a record the module passes, as the caller set it.
std::uint16_t u16At(const void* base, std::size_t offset) {
  // Little-endian, as the caller laid out its record; base must not be null and the record must
  // hold at least offset + 2 bytes.
  return dedado::wire::loadU16(static_cast<const std::uint8_t*>(base) + offset);
}

}  // namespace

void reset() {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  // A fresh scripted backend replaces the old one, so a test still holding the previous one holds
  // a backend no longer asked.
  r.scripted = std::make_shared<Scripted>();
  r.backend = r.scripted;
  r.sent.clear();
  r.received.clear();
  r.registrations.clear();
  r.nodeLookups.clear();
  r.nodeInfoLengths.clear();
  r.buffStatsLengths.clear();
  r.receiveHeaderLengths.clear();
  r.receiveSizes.clear();
  r.routeArguments.clear();
  r.counts = {};
  r.sendHook = nullptr;
}

void setSendHook(std::function<void(const SentMessage&)> hook) {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  r.sendHook = std::move(hook);
}

void setBackend(std::shared_ptr<Backend> replacement) {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  // A null replacement restores the scripted backend.
  r.backend = replacement ? std::move(replacement) : std::shared_ptr<Backend>(r.scripted);
}

std::shared_ptr<Scripted> scripted() {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  return r.scripted;
}

// Each getter returns a copy of its field, taken under the lock.
#define STANDIN_GETTER(type, name) \
  type name() {                    \
    auto& r = recorder();          \
    std::lock_guard lock(r.mutex); \
    return r.name;                 \
  }
STANDIN_GETTER(std::vector<Registration>, registrations)
STANDIN_GETTER(std::vector<std::string>, nodeLookups)
STANDIN_GETTER(std::vector<std::uint16_t>, nodeInfoLengths)
STANDIN_GETTER(std::vector<std::uint16_t>, buffStatsLengths)
STANDIN_GETTER(std::vector<std::uint16_t>, receiveHeaderLengths)
STANDIN_GETTER(std::vector<std::int32_t>, receiveSizes)
STANDIN_GETTER(std::vector<std::int32_t>, routeArguments)
STANDIN_GETTER(CallCounts, counts)
#undef STANDIN_GETTER

std::vector<SentMessage> sent() {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  return r.sent.all();
}

std::vector<SentMessage> sentSince(std::size_t first) {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  return r.sent.since(first);
}

std::vector<ReceivedMessage> receivedSince(std::size_t first) {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  return r.received.since(first);
}

void forgetRecordsBefore(std::size_t sent, std::size_t received) {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  r.sent.forgetBefore(sent);
  r.received.forgetBefore(received);
}

void clearSent() {
  auto& r = recorder();
  std::lock_guard lock(r.mutex);
  r.sent.clear();
}

}  // namespace standin::bsi

using standin::bsi::backend;
using standin::bsi::recorder;

extern "C" std::int32_t BSIRegisterMEX(std::int32_t minusOne, std::int32_t sixtyFour,
                                       std::int32_t hundred, const char* name) {
  // Recorded before the backend is asked, so a failed registration still appears; a null name
  // becomes empty text.
  const std::string text = name != nullptr ? name : "";
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    r.registrations.push_back({minusOne, sixtyFour, hundred, text});
  }
  return backend()->registerMex(text);
}

extern "C" std::int32_t BSIUNRegisterMEX(void) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.unregister;
  }
  return backend()->unregisterMex();
}

extern "C" std::int32_t BSINetFileVer(std::uint16_t* first, std::uint16_t* second) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.netFileVer;
  }
  // The backend writes locals, and each output pointer is written only when it is not null.
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  const std::int32_t result = backend()->netFileVersion(a, b);
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return result;
}

extern "C" std::int32_t BSINetNodeByName(const char* name, void* nodeInfo) {
  const std::string text = name != nullptr ? name : "";
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    if (standin::keepsCallDetails()) {
      r.nodeLookups.push_back(text);
      // The first 16 bits of nodeInfo are kept as the module set them before the call.
      r.nodeInfoLengths.push_back(standin::bsi::u16At(nodeInfo, 0));
    }
  }
  std::uint16_t address = 0;
  const std::int32_t result = backend()->nodeByName(text, address);
  // The address is written only for result 1; any other result leaves the caller's record as
  // passed.
  if (result == 1) {
    auto* bytes = static_cast<std::uint8_t*>(nodeInfo);
    dedado::wire::storeU16(bytes + dedado::bsi::NODE_INFO_ADDRESS_OFFSET, address);
  }
  return result;
}

extern "C" std::int32_t BSISendData(const void* data, std::int32_t length, const void* header) {
  standin::bsi::SentMessage message;
  // Exactly HEADER_SIZE (20) bytes of header are copied; data is copied only for a positive
  // length, but length is stored as passed, negative values included.
  std::memcpy(message.header.data(), header, standin::bsi::HEADER_SIZE);
  if (length > 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    message.data.assign(bytes, bytes + length);
  }
  message.length = length;
  message.thread = std::this_thread::get_id();
  const auto stamp = standin::clock::stamp();
  message.at = stamp.at;
  message.sequence = stamp.sequence;
  // The backend runs before the message is recorded, so sent() and the send hook both see its
  // result.
  message.result = backend()->send(message.header, message.data);
  const std::int32_t result = message.result;
  auto& r = recorder();
  std::function<void(const standin::bsi::SentMessage&)> hook;
  {
    std::lock_guard lock(r.mutex);
    r.sent.add(message);
    hook = r.sendHook;
  }
  if (hook) hook(message);
  return result;
}

extern "C" std::int32_t BSIReceiveData(void* data, std::int32_t size, void* header) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.receive;
    if (standin::keepsCallDetails()) {
      r.receiveHeaderLengths.push_back(standin::bsi::u16At(header, 0));
      r.receiveSizes.push_back(size);
    }
  }
  standin::bsi::Received message = backend()->receive();
  // Only non-empty receives are recorded; RX_EMPTY polls show only in counts.receive.
  if (message.result != dedado::bsi::RX_EMPTY) {
    const auto stamp = standin::clock::stamp();
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    r.received.add({message, std::this_thread::get_id(), stamp.at, stamp.sequence});
  }
  using namespace dedado::bsi;
  // The header is written for messages, timeouts and communication errors; every other result
  // leaves the caller's header as it was.
  if (message.result == RX_MESSAGE || message.result == RX_TIMEOUT ||
      message.result == RX_COMM_ERROR) {
    std::memcpy(header, message.header.data(), standin::bsi::HEADER_SIZE);
  }
  if (message.result == RX_MESSAGE && size > 0) {
    // Data is cut to the caller's size: a 300-byte message into a 256-byte buffer copies 256, and
    // the result still reads RX_MESSAGE.
    const std::size_t n = std::min(message.data.size(), static_cast<std::size_t>(size));
    if (n > 0) std::memcpy(data, message.data.data(), n);
  }
  return message.result;
}

extern "C" std::int32_t BSIRouteAlarms(std::int32_t on) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.routeAlarms;
    // Alarm and RBE arguments share one list in call order, so which call an entry came from shows
    // only by its position.
    r.routeArguments.push_back(on);
  }
  return backend()->routeAlarms(on);
}

extern "C" std::int32_t BSIRouteRBE(std::int32_t on) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.routeRbe;
    r.routeArguments.push_back(on);
  }
  return backend()->routeRbe(on);
}

extern "C" std::int32_t BSIAlmThrottle(std::int32_t zero) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.alarmThrottle;
  }
  return backend()->alarmThrottle(zero);
}

extern "C" std::int32_t BSIGetBuffStats(void* stats) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.buffStats;
    if (standin::keepsCallDetails()) r.buffStatsLengths.push_back(standin::bsi::u16At(stats, 0));
  }
  const std::int32_t pending = backend()->pendingMessages();
  auto* bytes = static_cast<std::uint8_t*>(stats);
  // The count passes through int16 into the 16-bit field: -1 is stored as 0xFFFF, and a count
  // above 65535 keeps only its low 16 bits.
  const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(pending));
  dedado::wire::storeU16(bytes + dedado::bsi::BUFF_STATS_PENDING_OFFSET, value);
  // Always reports 1, whatever the backend returned.
  return 1;
}

extern "C" std::int32_t BSIForceTimeSync(void) {
  {
    auto& r = recorder();
    std::lock_guard lock(r.mutex);
    ++r.counts.forceTimeSync;
  }
  return backend()->forceTimeSync();
}
