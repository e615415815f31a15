/*
 * Routes a received message by its type to the matching apply step. Alarm and RBE messages are
 * answered after they are applied; shutdown, time-sync and unknown types are only logged.
 */
#include "receive/dispatch.h"

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "receive/alarm_apply.h"
#include "receive/rbe_apply.h"
#include "receive/reply_apply.h"
#include "receive/rtu_answers.h"

namespace dedado {

void dispatchMessage(VpiState& state, const ReceivedHeader& header,
                     std::span<const std::uint8_t> body) {
  switch (header.msgType) {
    case MSG_RDB_REPLY:
      applyReply(state, header, body);
      break;
    case MSG_ALARM:
      applyAlarms(state, header, body);
      // The alarm answer is sent whatever applyAlarms dropped.
      answerAlarmMessage();
      break;
    case MSG_RBE:
      // The RBE answer is built from what applyRbe returns, so applying must come first.
      answerRbeMessage(state, applyRbe(state, header, body));
      break;
    case MSG_BSI_SHUTDOWN:
      err(host::LOG_NOTICE, "DedADO: OpenBSI Shutdown");
      break;
    case MSG_TIMESYNC_DONE:
      err(host::LOG_NOTICE, "DedADO: Time sync force success!");
      break;
    default:
      err(host::LOG_NOTICE, "DedADO: Got Illegal Msg Type (%X)", header.msgType);
      break;
  }
}

}  // namespace dedado
