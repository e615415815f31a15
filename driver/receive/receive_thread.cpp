#include "receive/receive_thread.h"

#include <cstring>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "receive/dispatch.h"
#include "receive/request_failures.h"
#include "wire/bsi_header.h"

namespace dedado {

namespace {

void startReceiving(const VpiState& state) {
  err(host::LOG_NOTICE, "DedADO: Start Receive Thread");
  Sleep(RECEIVE_START_PAUSE_MS);
  const std::int32_t registration = bsi::registerDriverMex(RECEIVE_REGISTRATION_NAME);
  if (registration <= 0) {
    err(host::LOG_NOTICE, "DedADO: Can not ReRegistered to BSI(%d)", registration);
  }
  if (state.alarmsOn == 1 && BSIRouteAlarms(1) != 1) {
    err(host::LOG_NOTICE, "DedADO: Can not initialize the Alarm handler !!!");
  }
  if (state.rbeOn == 1 && BSIRouteRBE(1) != 1) {
    err(host::LOG_NOTICE, "DedADO: Can not initialize the RBE handler !!!");
  }
}

// Removes one pending window message of this thread, unread, so that the thread's queue never
// fills while nothing else serves it.
void dropWindowMessage() {
  alignas(8) std::uint8_t message[platform::WINDOW_MSG_SIZE] = {};
  PeekMessageA(message, nullptr, 0, 0, platform::PM_REMOVE);
}

}  // namespace

void handleReceiveResult(VpiState& state, std::int32_t result) {
  if (result == bsi::RX_EMPTY) {
    Sleep(RECEIVE_IDLE_PAUSE_MS);
    return;
  }
  // The one reading of the header OpenBSI filled: every step below takes what it needs from it.
  const ReceivedHeader header = decodeBsiHeader(state.rxHeader);
  switch (result) {
    case bsi::RX_MESSAGE:
      dispatchMessage(state, header, state.rxData);
      break;
    case bsi::RX_COMM_ERROR:
      handleCommError(state, header);
      break;
    case bsi::RX_TIMEOUT:
      handleTimeout(state, header.msgId);
      break;
    default:
      // A receive call that keeps failing must not make this thread spin and flood the host's
      // log: it pauses as after an empty receive, at most 125 lines a second.
      err(host::LOG_NOTICE, "DedADO: BSIReceiveData failed (%d)", result);
      Sleep(RECEIVE_IDLE_PAUSE_MS);
      break;
  }
}

// OpenBSI reports no length with a message, so the decoders see all 256 bytes of rxData. What a
// short message leaves of the previous one must not pass for data: every byte is set to 0xFF
// first, which a reply decoder reads as a rejected data type (type 3) or as an element error,
// never as a value.
void clearReceiveBuffer(VpiState& state) {
  std::memset(state.rxData, RX_FILL, sizeof state.rxData);
}

void receiveThread(VpiState& state) {
  startReceiving(state);

  alignas(8) std::uint8_t hostMessage[host::MESSAGE_SIZE];
  while (host::low16(Qel5WaitMsg(state.clientId, hostMessage, 1)) != 0) {
    prepareReceiveHeader(state.rxHeader);
    clearReceiveBuffer(state);
    const std::int32_t result =
        BSIReceiveData(state.rxData, static_cast<std::int32_t>(RX_DATA_SIZE), state.rxHeader);
    if (result != 0) dropWindowMessage();
    handleReceiveResult(state, result);
  }

  BSIUNRegisterMEX();
  Qel5RmClient(state.clientId);
  err(host::LOG_NOTICE, "DedADO: ShutDown Receive thread");
  // Last: from here a new start may run another receive thread on this block.
  state.receiveRunning.store(0, std::memory_order_release);
}

}  // namespace dedado
