#include "outside_stubs.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/platform.h"

namespace dedado::stress {

namespace {

CallCounts callCounts;
std::atomic<bool> hostWaitEnded{false};

// Read by the receive thread only (installStream runs before it starts).
const std::vector<StreamMessage>* stream = nullptr;
std::size_t nextMessage = 0;

void bump(std::atomic<std::uint64_t>& counter) {
  counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

CallCounts& counts() {
  return callCounts;
}

void installStream(const std::vector<StreamMessage>& messages) {
  stream = &messages;
  nextMessage = 0;
}

void endHostWait() {
  hostWaitEnded.store(true, std::memory_order_relaxed);
}

}  // namespace dedado::stress

using dedado::stress::bump;
using dedado::stress::callCounts;

// Host runtime.

extern "C" void err(std::int32_t /*level*/, const char* format, ...) {
  bump(callCounts.logLines);
  if (std::strstr(format, "got no reply in time") != nullptr) bump(callCounts.writeTimeoutLines);
  if (std::strstr(format, "another write is in flight") != nullptr) {
    bump(callCounts.writeInFlightLines);
  }
}

extern "C" std::int32_t Qel5MkClient(const char* /*name*/, std::int32_t /*one*/,
                                     std::int32_t /*zero*/, std::uint8_t* clientId) {
  *clientId = 3;
  return 0;
}

extern "C" std::int32_t Qel5WaitMsg(std::uint8_t /*clientId*/, void* /*message*/,
                                    std::int32_t /*one*/) {
  return dedado::stress::hostWaitEnded.load(std::memory_order_relaxed) ? 0 : 1;
}

extern "C" std::int32_t Qel5RmClient(std::uint8_t /*clientId*/) {
  bump(callCounts.clientsRemoved);
  return 0;
}

extern "C" std::int32_t Qel5SetPlcCommStatus(std::uint8_t /*clientId*/, std::uint8_t /*driverNo*/,
                                             std::int32_t /*rtuAddress*/, std::int32_t /*one*/,
                                             std::int32_t /*one2*/) {
  bump(callCounts.commStatusCalls);
  return 0;
}

extern "C" std::int32_t Qel5GetGateIdByAddressStr(std::uint8_t /*clientId*/,
                                                  std::uint8_t /*driverNo*/, const char* /*text*/,
                                                  std::int32_t* /*gateId*/) {
  bump(callCounts.lookupsByName);
  return 1;  // no such gate
}

extern "C" std::int32_t Qel5GetGateName(std::uint8_t /*clientId*/, std::int32_t /*gateId*/,
                                        char* name) {
  std::strcpy(name, "STRESS.GATE");
  return 0;
}

extern "C" std::int32_t Qel5GetGateDef(std::uint8_t /*clientId*/, std::int32_t /*gateId*/,
                                       void* gateDef) {
  std::memset(gateDef, 0, dedado::host::GATE_DEF_SIZE);
  return 0;
}

extern "C" std::int32_t Qel5Cook(std::uint8_t /*clientId*/, std::int32_t /*gateId*/,
                                 std::uint32_t raw, double* cooked) {
  bump(callCounts.cooks);
  *cooked = static_cast<double>(raw);
  return 0;
}

extern "C" std::int32_t Qel5PutGateVal(std::uint8_t /*clientId*/, std::int32_t /*gateId*/,
                                       std::int32_t /*two*/, double /*value*/, std::int32_t time,
                                       std::uint16_t /*ms*/) {
  bump(callCounts.putValues);
  if (time != 0) bump(callCounts.timedPutValues);
  return 0;
}

// OpenBSI.

extern "C" std::int32_t BSIRegisterMEX(std::int32_t /*minusOne*/, std::int32_t /*sixtyFour*/,
                                       std::int32_t /*hundred*/, const char* /*name*/) {
  return 1;
}

extern "C" std::int32_t BSIUNRegisterMEX(void) {
  bump(callCounts.unregisters);
  return 0;
}

extern "C" std::int32_t BSINetFileVer(std::uint16_t* first, std::uint16_t* second) {
  *first = 1;
  *second = 1;
  return 1;
}

extern "C" std::int32_t BSINetNodeByName(const char* /*name*/, void* /*nodeInfo*/) {
  return 0;  // no such node: nothing in this program compiles an address
}

extern "C" std::int32_t BSISendData(const void* /*data*/, std::int32_t /*length*/,
                                    const void* /*header*/) {
  bump(callCounts.sends);
  return dedado::bsi::BSI_SEND_OK;
}

extern "C" std::int32_t BSIReceiveData(void* data, std::int32_t size, void* header) {
  using dedado::stress::nextMessage;
  using dedado::stress::stream;
  bump(callCounts.receives);
  if (stream == nullptr || stream->empty()) return dedado::bsi::RX_EMPTY;
  const dedado::stress::StreamMessage& message = (*stream)[nextMessage];
  nextMessage = (nextMessage + 1) % stream->size();
  std::memcpy(header, message.header.data(), message.header.size());
  const std::size_t room = size < 0 ? 0 : static_cast<std::size_t>(size);
  if (!message.body.empty()) {
    std::memcpy(data, message.body.data(), std::min(room, message.body.size()));
  }
  return message.result;
}

extern "C" std::int32_t BSIRouteAlarms(std::int32_t /*on*/) {
  return 1;
}

extern "C" std::int32_t BSIRouteRBE(std::int32_t /*on*/) {
  return 1;
}

extern "C" std::int32_t BSIAlmThrottle(std::int32_t /*zero*/) {
  bump(callCounts.alarmThrottles);
  return 1;
}

extern "C" std::int32_t BSIGetBuffStats(void* /*stats*/) {
  return 1;  // the caller's zeroed record reads as no message pending
}

extern "C" std::int32_t BSIForceTimeSync(void) {
  return 1;
}

// Platform. Pauses take no time of their own. The 1 ms pause is the one a write makes while it
// waits for its answer: it lasts until the receive thread has taken one more message, so that the
// wait's bounded count of pauses spans that many messages of the stream, however the two threads
// are scheduled. It looks a while before it gives the processor away: on a loaded machine every
// yield can cost a time slice of another process, and a write that is never answered makes 5002
// pauses. Every other pause returns at once.

namespace {
constexpr int LOOKS_BEFORE_YIELDING = 4096;
}  // namespace

extern "C" void Sleep(std::uint32_t milliseconds) {
  using dedado::stress::hostWaitEnded;
  if (milliseconds != 1) return;
  const std::uint64_t seen = callCounts.receives.load(std::memory_order_relaxed);
  for (int looks = 0; callCounts.receives.load(std::memory_order_relaxed) == seen &&
                      !hostWaitEnded.load(std::memory_order_relaxed);
       ++looks) {
    if (looks >= LOOKS_BEFORE_YIELDING) std::this_thread::yield();
  }
}

extern "C" std::int32_t PeekMessageA(void* /*msg*/, void* /*window*/, std::uint32_t /*first*/,
                                     std::uint32_t /*last*/, std::uint32_t /*remove*/) {
  return 0;
}
