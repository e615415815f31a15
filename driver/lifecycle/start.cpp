#include "lifecycle/start.h"

#include <cstdio>

#include "database/msd_database.h"
#include "lifecycle/config_file.h"
#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "platform/thread_start.h"
#include "receive/receive_thread.h"
#include "state/tables.h"
#include "state/write_handshake.h"

namespace dedado {

namespace {

constexpr std::uint32_t START_PAUSE_MS = 1000;
constexpr char REGISTRATION_NAME[] = "QelStrt";

void receiveThreadBody(void* block) {
  receiveThread(*static_cast<VpiState*>(block));
}

// The start-up steps, once the running mark is taken. `threadStarted` tells the caller whether
// the mark now belongs to a receive thread.
std::int32_t startMarked(const VpiRequest& request, VpiState& state, const StartData& data,
                         bool& threadStarted) {
  state.active = data.active;
  if (data.active == 0) return VPI_DONE;
  state.pollPeriod = data.pollPeriod < MIN_POLL_PERIOD ? MIN_POLL_PERIOD : data.pollPeriod;
  state.driverNo = static_cast<std::uint8_t>(request.driverNo);

  if (!initInstance(state)) return VPI_COMM_FAIL;
  readConfigFile(state);

  char name[CLIENT_NAME_SIZE];
  if (!formatClientName(request.driverNo, name)) {
    err(host::LOG_NOTICE, "DedADO: Driver number %d too long for the client name, not started",
        request.driverNo);
    return VPI_REJECT;
  }
  if (host::low16(Qel5MkClient(name, 1, 0, &state.clientId)) != 0) return VPI_REJECT;

  if (!platform::startThread<receiveThreadBody>(&state, RECEIVE_STACK_SIZE)) {
    err(host::LOG_NOTICE, "DedADO: Can Not open Receive thread !!!");
    return VPI_COMM_FAIL;
  }
  threadStarted = true;
  return VPI_DONE;
}

}  // namespace

bool formatClientName(std::int32_t driverNo, char (&name)[CLIENT_NAME_SIZE]) {
  const int length = std::snprintf(name, sizeof name, "Britol_No_%.2d", driverNo);
  return length > 0 && static_cast<std::size_t>(length) < sizeof name;
}

bool initInstance(VpiState& state) {
  Sleep(START_PAUSE_MS);
  const std::int32_t registration = bsi::registerDriverMex(REGISTRATION_NAME);
  if (registration <= 0) {
    err(host::LOG_NOTICE, "DedADO: Can not Registered to BSI(%d)", registration);
    err(host::LOG_NOTICE, "DedADO: BsiSetup.exe is not running !");
    return false;
  }

  std::uint16_t ignored = 0;
  std::uint16_t fileVersion = 0;
  BSINetFileVer(&ignored, &fileVersion);
  state.netFileVersion = static_cast<std::uint8_t>(fileVersion);

  state.rbeOn = 0;
  state.alarmsOn = 0;
  state.rbeCount = 0;
  state.rbeRate = DEFAULT_RBE_RATE;
  resetTables(state);
  resetWriteHandshake(state);
  loadMsdDatabase(state);
  // Whatever the file held, no saved status is ever reported: every gate waits for its reply. A
  // slot the file bound counts for its RTU only once this run's configuration compiles its gate.
  for (auto& gate : state.gates) {
    store(gate.status, load(gate.rtuAddress) != 0 ? GATE_NOT_COMPILED : GATE_PENDING);
  }
  return true;
}

std::int32_t startDriver(const VpiRequest& request) {
  if (request.state == nullptr || request.data == nullptr) {
    err(host::LOG_NOTICE, "DedADO: Start without instance block or start-up data, refused");
    return VPI_REJECT;
  }
  VpiState& state = stateOf(request);
  // The receive thread works on this block until the host's wait ends it; a second one on the
  // same block would take messages meant for the first and share its buffers. The mark is taken
  // before anything is written, and the thread gives it back as it ends.
  if (state.receiveRunning.exchange(1, std::memory_order_acq_rel) == 1) {
    err(host::LOG_NOTICE, "DedADO: Receive thread of this instance still running, start refused");
    return VPI_REJECT;
  }
  bool threadStarted = false;
  const std::int32_t result =
      startMarked(request, state, *static_cast<const StartData*>(request.data), threadStarted);
  if (!threadStarted) state.receiveRunning.store(0, std::memory_order_release);
  return result;
}

}  // namespace dedado
