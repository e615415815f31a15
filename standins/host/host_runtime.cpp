/*
 * Keeps one process-wide host state behind a single mutex and serves it two ways: the extern "C"
 * Qel5 functions and err, which the driver calls, record each call and answer from that state,
 * while the standin::host functions let a test set up gates, queued wait results and stop rules,
 * and read back what was recorded. Log and put listeners are copied out under the lock and run
 * after it is released. Qel5Cook and Qel5PutGateVal share a thread-local last cook, so a put right
 * after a cook on the same thread and gate carries its raw bytes. Qel5RmClient wakes
 * waitForClientsRemoved through the condition variable.
 */
#include "host/host_runtime.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "outside/host_runtime.h"
#include "platform/call_details.h"
#include "platform/record_list.h"
#include "platform/test_clock.h"

namespace standin::host {

namespace {

// Every field is read and written only while mutex is held; changed is notified only by
// Qel5RmClient, for waitForClientsRemoved.
struct HostState {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::int32_t, GateDefinition> gates;
  // Chooses whether Qel5GetGateIdByAddressStr compares addresses exactly or with sameText's case
  // folding.
  bool caseInsensitive = false;
  // Nonzero makes Qel5MkClient return this value without writing a client id; the call is still
  // recorded.
  std::int32_t mkClientResult = 0;
  // Handed to every successful Qel5MkClient unchanged and never advanced, so two clients get the
  // same id unless setNextClientId is called between them.
  std::uint8_t nextClientId = 1;
  std::vector<ClientCall> clientsMade;
  std::vector<std::uint8_t> clientsRemoved;
  bool stop = false;
  // An absolute wait count, past which Qel5WaitMsg sets stop; stopAfterWaits derives it from the
  // count at the time it is called.
  std::optional<std::uint64_t> stopAtWait;
  std::deque<std::int32_t> waitResults;
  std::vector<WaitCall> waitArguments;
  // Counts every Qel5WaitMsg call, including those answered from waitResults.
  std::uint64_t waits = 0;
  RecordList<LogLine> log;
  bool echo = false;
  std::function<void(const LogLine&)> logListener;
  RecordList<PutValue> putValues;
  std::function<void(const PutValue&)> putListener;
  RecordList<CommStatus> commStatus;
  std::vector<AddressLookup> lookups;
  std::vector<std::int32_t> gateDefRequests;
};

// The last raw value each thread had cooked, for the hand-over that follows it.
struct LastCook {
  // Starts at -1 and goes back to it after every put, so a put with no fresh cook on its thread
  // leaves PutValue::raw empty unless it names gate -1.
  std::int32_t gateId = -1;
  std::uint32_t raw = 0;
};
// Thread-local, so a cook on one thread never lends its raw value to a put on another, and it is
// touched without the mutex.
thread_local LastCook lastCook;

// Never destroyed: the receive thread's last call (its "ShutDown Receive thread" line) may come
// after the host has let the module go and while the process exits.
HostState& hostState() {
  // A function-local static: the first call allocates it, and C++ makes that first initialisation
  // thread-safe.
  static auto* state = new HostState;
  return *state;
}

bool sameText(const std::string& a, const std::string& b, bool caseInsensitive) {
  // Exact comparison unless folding is on; then the lengths must match and each byte is compared
  // after std::toupper, cast to unsigned char first. Example: "ai:1" and "AI:1" match only with
  // folding on.
  if (!caseInsensitive) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

void copyText(char* out, std::size_t size, const std::string& text) {
  // Keeps at most size - 1 bytes and always writes the NUL, so size must be at least 1. Example: a
  // 40-character name into a 33-byte buffer keeps 32 characters and the NUL.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// The wait count restarts at zero along with the stop mark, so a stopAfterWaits made before reset
// no longer applies.
void reset() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.gates.clear();
  s.caseInsensitive = false;
  s.mkClientResult = 0;
  s.nextClientId = 1;
  s.clientsMade.clear();
  s.clientsRemoved.clear();
  s.stop = false;
  s.stopAtWait.reset();
  s.waitResults.clear();
  s.waitArguments.clear();
  s.waits = 0;
  s.log.clear();
  s.echo = false;
  s.logListener = nullptr;
  s.putValues.clear();
  s.putListener = nullptr;
  s.commStatus.clear();
  s.lookups.clear();
  s.gateDefRequests.clear();
}

void defineGate(const GateDefinition& gate) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // Replaces any gate already defined under the same id.
  s.gates[gate.id] = gate;
}

std::optional<GateDefinition> gate(std::int32_t id) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  auto it = s.gates.find(id);
  // Returns a copy, so later defineGate calls leave it unchanged.
  if (it == s.gates.end()) return std::nullopt;
  return it->second;
}

void setCaseInsensitiveLookup(bool on) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.caseInsensitive = on;
}

void setMkClientResult(std::int32_t result) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.mkClientResult = result;
}

void setNextClientId(std::uint8_t id) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.nextClientId = id;
}

std::vector<ClientCall> clientsMade() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.clientsMade;
}

std::vector<std::uint8_t> clientsRemoved() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.clientsRemoved;
}

void requestStop() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.stop = true;
}

void stopAfterWaits(std::uint64_t waits) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // Relative to calls already made: with 5 done, stopAfterWaits(3) sets the mark at 8; calls 6 to
  // 8 still return 1, and from the ninth on the strict comparison in Qel5WaitMsg sets stop.
  s.stopAtWait = s.waits + waits;
}

std::uint64_t waitCalls() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.waits;
}

void queueWaitResults(std::vector<std::int32_t> results) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // Appends, so results from separate calls are handed out in the order they were queued.
  s.waitResults.insert(s.waitResults.end(), results.begin(), results.end());
}

std::vector<WaitCall> waitArguments() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.waitArguments;
}

bool waitForClientsRemoved(std::size_t count, std::uint32_t limitMilliseconds) {
  auto& s = hostState();
  if (standin::clock::testClockOn()) {
    // On the test clock the waiting thread must count as blocked, or virtual time would stand
    // still while the receive thread pauses on its way to removing its client.
    return standin::clock::waitFor(
        [&] {
          std::lock_guard lock(s.mutex);
          return s.clientsRemoved.size() >= count;
        },
        limitMilliseconds);
  }
  std::unique_lock lock(s.mutex);
  // Returns false only when the limit passes with fewer than count removals; the predicate also
  // covers a count already reached before the wait and spurious wakeups.
  return s.changed.wait_for(lock, std::chrono::milliseconds(limitMilliseconds),
                            [&] { return s.clientsRemoved.size() >= count; });
}

std::vector<LogLine> log() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.log.all();
}

std::vector<LogLine> logSince(std::size_t first) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.log.since(first);
}

std::size_t logCount() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.log.count();
}

std::size_t countLogged(const std::string& text) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // An exact whole-text match at any level, over the lines the log still keeps.
  return static_cast<std::size_t>(std::count_if(s.log.kept().begin(), s.log.kept().end(),
                                                [&](const LogLine& l) { return l.text == text; }));
}

bool logged(const std::string& text) {
  return countLogged(text) > 0;
}

void forgetRecordsBefore(std::size_t logLines, std::size_t values, std::size_t statusReports) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // All three lists are trimmed under one lock, so no reader sees one trimmed without the others.
  s.log.forgetBefore(logLines);
  s.putValues.forgetBefore(values);
  s.commStatus.forgetBefore(statusReports);
}

void clearLog() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.log.clear();
}

void setLogEcho(bool on) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.echo = on;
}

void setLogListener(std::function<void(const LogLine&)> listener) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.logListener = std::move(listener);
}

std::vector<PutValue> putValues() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.putValues.all();
}

std::vector<PutValue> putValuesSince(std::size_t first) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.putValues.since(first);
}

void clearPutValues() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.putValues.clear();
}

void setPutValueListener(std::function<void(const PutValue&)> listener) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.putListener = std::move(listener);
}

std::vector<CommStatus> commStatusReports() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.commStatus.all();
}

std::vector<CommStatus> commStatusReportsSince(std::size_t first) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.commStatus.since(first);
}

std::vector<AddressLookup> addressLookups() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.lookups;
}

std::vector<std::int32_t> gateDefRequests() {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.gateDefRequests;
}

double cook(const GateDefinition& gate, std::uint32_t raw) {
  // Logical gates (type 6) take the upper 16 bits as an unsigned number; every other type reads
  // all 32 bits as a float. Example: type 6, raw 0x00050000, scale 2, offset 1 gives 5 * 2 + 1 =
  // 11.
  const double plain = gate.type == 6 ? static_cast<double>(raw >> 16)
                                      : static_cast<double>(std::bit_cast<float>(raw));
  return plain * gate.scale + gate.offset;
}

}  // namespace standin::host

using standin::host::hostState;

extern "C" void err(std::int32_t level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts text longer than 1023 bytes and terminates it, so a recorded line never exceeds
  // that.
  std::vsnprintf(text, sizeof text, format, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
  va_end(args);
  auto& s = hostState();
  std::function<void(const standin::host::LogLine&)> listener;
  standin::host::LogLine line;
  {
    std::lock_guard lock(s.mutex);
    line = {level, text, standin::clock::stamp(), std::this_thread::get_id()};
    s.log.add(line);
    if (s.echo) std::fprintf(stderr, "[%2d] %s\n", level, text);
    // Copied so the listener runs after the lock is released; it can then call log() or hold the
    // driver's thread without deadlocking on the non-recursive mutex.
    listener = s.logListener;
  }
  if (listener) listener(line);
}

extern "C" std::int32_t Qel5MkClient(const char* name, std::int32_t one, std::int32_t zero,
                                     std::uint8_t* clientId) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // Recorded before the result check, so failed attempts appear in clientsMade too; a null name is
  // kept as empty text.
  s.clientsMade.push_back({name != nullptr ? name : "", one, zero});
  // On failure clientId is left as the caller had it.
  if (s.mkClientResult != 0) return s.mkClientResult;
  *clientId = s.nextClientId;
  return 0;
}

extern "C" std::int32_t Qel5WaitMsg(std::uint8_t clientId, void* message, std::int32_t one) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  // Clears MESSAGE_SIZE bytes of the caller's buffer on every call, queued or not, so that buffer
  // must be at least that large.
  std::memset(message, 0, dedado::host::MESSAGE_SIZE);
  ++s.waits;
  if (standin::keepsCallDetails()) s.waitArguments.push_back({clientId, one});
  // Queued results come first, even after requestStop, and none of them sets stop.
  if (!s.waitResults.empty()) {
    const std::int32_t result = s.waitResults.front();
    s.waitResults.pop_front();
    return result;
  }
  // Once set, stop stays set for every later call until reset.
  if (s.stopAtWait && s.waits > *s.stopAtWait) s.stop = true;
  return s.stop ? 0 : 1;
}

extern "C" std::int32_t Qel5RmClient(std::uint8_t clientId) {
  auto& s = hostState();
  {
    std::lock_guard lock(s.mutex);
    s.clientsRemoved.push_back(clientId);
  }
  // Notified after the lock is released, so a woken waiter can take the mutex at once.
  s.changed.notify_all();
  return 0;
}

extern "C" std::int32_t Qel5SetPlcCommStatus(std::uint8_t clientId, std::uint8_t driverNo,
                                             std::int32_t rtuAddress, std::int32_t one,
                                             std::int32_t one2) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  s.commStatus.add({clientId, driverNo, rtuAddress, one, one2, standin::clock::stamp()});
  return 0;
}

extern "C" std::int32_t Qel5GetGateIdByAddressStr(std::uint8_t clientId, std::uint8_t driverNo,
                                                  const char* text, std::int32_t* gateId) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  const std::string wanted = text != nullptr ? text : "";
  if (standin::keepsCallDetails()) s.lookups.push_back({clientId, driverNo, wanted});
  // std::map iterates in ascending id order, so when two gates share an address the lowest id
  // wins.
  for (const auto& [id, gate] : s.gates) {
    if (standin::host::sameText(gate.address, wanted, s.caseInsensitive)) {
      *gateId = id;
      return 0;
    }
  }
  // On no match gateId is left unwritten.
  return 1;
}

extern "C" std::int32_t Qel5GetGateName(std::uint8_t /*clientId*/, std::int32_t gateId,
                                        char* name) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  auto it = s.gates.find(gateId);
  // An unknown gate still gets an empty, terminated name before the call returns 1.
  standin::host::copyText(name, dedado::host::GATE_NAME_SIZE,
                          it != s.gates.end() ? it->second.name : "");
  return it != s.gates.end() ? 0 : 1;
}

extern "C" std::int32_t Qel5GetGateDef(std::uint8_t /*clientId*/, std::int32_t gateId,
                                       void* gateDef) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  if (standin::keepsCallDetails()) s.gateDefRequests.push_back(gateId);
  auto* bytes = static_cast<char*>(gateDef);
  auto it = s.gates.find(gateId);
  // An unknown gate returns 1 with the caller's record untouched.
  if (it == s.gates.end()) return 1;
  // The record's other fields are the host's own business; the name stands at its start.
  standin::host::copyText(bytes, dedado::host::GATE_NAME_SIZE, it->second.name);
  // The address is cut to fit the room between its offset and the record's end.
  standin::host::copyText(bytes + dedado::host::GATE_DEF_ADDRESS_OFFSET,
                          dedado::host::GATE_DEF_SIZE - dedado::host::GATE_DEF_ADDRESS_OFFSET,
                          it->second.address);
  return 0;
}

extern "C" std::int32_t Qel5Cook(std::uint8_t /*clientId*/, std::int32_t gateId, std::uint32_t raw,
                                 double* cooked) {
  auto& s = hostState();
  std::lock_guard lock(s.mutex);
  auto it = s.gates.find(gateId);
  standin::host::GateDefinition plain;
  *cooked = standin::host::cook(it != s.gates.end() ? it->second : plain, raw);
  // Remembered even for an unknown gate.
  standin::host::lastCook = {gateId, raw};
  return it != s.gates.end() ? 0 : 1;
}

extern "C" std::int32_t Qel5PutGateVal(std::uint8_t /*clientId*/, std::int32_t gateId,
                                       std::int32_t two, double value, std::int32_t time,
                                       std::uint16_t ms) {
  auto& s = hostState();
  standin::host::PutValue put{gateId, two, value, time, ms, std::this_thread::get_id(), {}, {}};
  auto& cooked = standin::host::lastCook;
  // The raw value attaches only when this thread's last cook named this gate, and is then cleared,
  // so one cook lends its raw value to at most one put.
  if (cooked.gateId == gateId) put.raw = cooked.raw;
  cooked = {};
  std::function<void(const standin::host::PutValue&)> listener;
  {
    std::lock_guard lock(s.mutex);
    put.stamp = standin::clock::stamp();
    s.putValues.add(put);
    listener = s.putListener;
  }
  // Runs outside the lock, on the putting thread, with the same record putValues() holds.
  if (listener) listener(put);
  return 0;
}
