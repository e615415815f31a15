#include "receive/dispatch.h"

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "receive/alarm_decoder.h"
#include "receive/rbe_decoder.h"
#include "receive/reply_decoder.h"
#include "requests/bsi_header.h"

namespace dedado {

void dispatchMessage(VpiState& state) {
  const std::uint16_t msgType = decodeBsiHeader(state.rxHeader).msgType;
  switch (msgType) {
    case MSG_RDB_REPLY:
      decodeReply(state);
      break;
    case MSG_ALARM:
      decodeAlarms(state);
      // Every alarm message is answered with the throttle call, whatever it held.
      BSIAlmThrottle(0);
      break;
    case MSG_RBE:
      decodeRbe(state);
      break;
    case MSG_BSI_SHUTDOWN:
      err(host::LOG_NOTICE, "DedADO: OpenBSI Shutdown");
      break;
    case MSG_TIMESYNC_DONE:
      err(host::LOG_NOTICE, "DedADO: Time sync force success!");
      break;
    default:
      err(host::LOG_NOTICE, "DedADO: Got Illegal Msg Type (%X)", msgType);
      break;
  }
}

}  // namespace dedado
