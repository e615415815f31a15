/*
 * Implements the scripted Backend. Setters store canned answers, and each Backend call takes its
 * answer from them. Queued results (registrations, sends, pending counts, received messages) are
 * used front first through takeFront, one per call; once a queue is empty the call falls back to a
 * fixed answer: the next registration number, 1, 0 or an empty Received. Single results
 * (unregister, routes, time sync, node misses) stay until set again. Every method that touches
 * stored state holds mutex_ while doing so.
 */
#include "openbsi/scripted.h"

#include "wire/cursor.h"

namespace standin::bsi {

namespace {
// Moves the oldest element out and pops it; an empty queue gives nullopt, which each caller turns
// into its default answer.
template <typename T>
std::optional<T> takeFront(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}
}  // namespace

// Lays out the header as a received one: 16-bit 20 at offset 0, byte 2 set to 1, the RTU address
// at 3, msgId at 6, msgType at 8; all other bytes stay zero.
Header receivedHeader(std::uint16_t msgType, std::uint16_t msgId, std::uint16_t rtuAddress) {
  Header header{};
  dedado::wire::storeU16(header.data(), 20);
  header[2] = 1;
  dedado::wire::storeU16(&header[3], rtuAddress);
  dedado::wire::storeU16(&header[6], msgId);
  dedado::wire::storeU16(&header[8], msgType);
  return header;
}

void Scripted::queueRegisterResults(std::vector<std::int32_t> results) {
  std::lock_guard lock(mutex_);
  // Appends, so several calls build one queue that is used in call order across them.
  registerResults_.insert(registerResults_.end(), results.begin(), results.end());
}
void Scripted::setUnregisterResult(std::int32_t result) {
  std::lock_guard lock(mutex_);
  unregisterResult_ = result;
}
void Scripted::setNetFileVersion(std::uint16_t first, std::uint16_t second) {
  std::lock_guard lock(mutex_);
  fileVersionFirst_ = first;
  fileVersionSecond_ = second;
}
void Scripted::addNode(const std::string& name, std::uint16_t address) {
  std::lock_guard lock(mutex_);
  // Adding the same name again replaces its address.
  nodes_[name] = address;
}
void Scripted::setNodeMissResult(std::int32_t result) {
  std::lock_guard lock(mutex_);
  nodeMissResult_ = result;
}
void Scripted::queueSendResults(std::vector<std::int32_t> results) {
  std::lock_guard lock(mutex_);
  sendResults_.insert(sendResults_.end(), results.begin(), results.end());
}
void Scripted::queueReceive(Received message) {
  std::lock_guard lock(mutex_);
  receives_.push_back(std::move(message));
}
void Scripted::queueMessage(std::uint16_t msgType, std::uint16_t msgId, std::uint16_t rtuAddress,
                            std::vector<std::uint8_t> data) {
  // Takes no lock itself; queueReceive locks, so locking here would deadlock on the same mutex.
  queueReceive({1, receivedHeader(msgType, msgId, rtuAddress), std::move(data)});
}
void Scripted::setRouteResults(std::int32_t alarms, std::int32_t rbe) {
  std::lock_guard lock(mutex_);
  routeAlarmsResult_ = alarms;
  routeRbeResult_ = rbe;
}
void Scripted::queuePendingCounts(std::vector<std::int32_t> counts) {
  std::lock_guard lock(mutex_);
  pendingCounts_.insert(pendingCounts_.end(), counts.begin(), counts.end());
}
void Scripted::setForceTimeSyncResult(std::int32_t result) {
  std::lock_guard lock(mutex_);
  forceTimeSyncResult_ = result;
}
std::size_t Scripted::receivesQueued() {
  std::lock_guard lock(mutex_);
  return receives_.size();
}

std::int32_t Scripted::registerMex(const std::string& /*name*/) {
  std::lock_guard lock(mutex_);
  // A queued result does not advance the counter: with {-5} queued, three calls give -5, 1, 2.
  if (auto result = takeFront(registerResults_)) return *result;
  return nextRegistration_++;
}
std::int32_t Scripted::unregisterMex() {
  std::lock_guard lock(mutex_);
  return unregisterResult_;
}
std::int32_t Scripted::netFileVersion(std::uint16_t& first, std::uint16_t& second) {
  std::lock_guard lock(mutex_);
  first = fileVersionFirst_;
  second = fileVersionSecond_;
  return 1;
}
std::int32_t Scripted::nodeByName(const std::string& name, std::uint16_t& address) {
  std::lock_guard lock(mutex_);
  auto it = nodes_.find(name);
  // On a miss, `address` is left untouched and only the scripted result comes back.
  if (it == nodes_.end()) return nodeMissResult_;
  address = it->second;
  return 1;
}
std::int32_t Scripted::send(const Header& /*header*/, std::span<const std::uint8_t> /*data*/) {
  std::lock_guard lock(mutex_);
  // Header and data are ignored; only the result is scripted.
  if (auto result = takeFront(sendResults_)) return *result;
  return 1;
}
Received Scripted::receive() {
  std::lock_guard lock(mutex_);
  if (auto message = takeFront(receives_)) return std::move(*message);
  // An empty queue returns a value-initialised Received at once rather than waiting.
  return {};
}
std::int32_t Scripted::routeAlarms(std::int32_t /*on*/) {
  std::lock_guard lock(mutex_);
  return routeAlarmsResult_;
}
std::int32_t Scripted::routeRbe(std::int32_t /*on*/) {
  std::lock_guard lock(mutex_);
  return routeRbeResult_;
}
std::int32_t Scripted::alarmThrottle(std::int32_t /*value*/) {
  // Touches no stored state, so it takes no lock.
  return 1;
}
std::int32_t Scripted::pendingMessages() {
  std::lock_guard lock(mutex_);
  if (auto count = takeFront(pendingCounts_)) return *count;
  return 0;
}
std::int32_t Scripted::forceTimeSync() {
  std::lock_guard lock(mutex_);
  return forceTimeSyncResult_;
}

}  // namespace standin::bsi
