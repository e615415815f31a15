/*
 * Sends the driver's answers to received messages: a throttle reset after alarms and, for RBE,
 * acknowledgements and init requests. answerRbeMessage picks the sends from RbeAnswerDue.
 * sendRbeAck and sendRbeInit build their message in a stack buffer and hand it to sendRequest
 * under their RBE policy, logging a failed send. state.rbeCount is shared: each report raises it
 * and a re-init request resets it.
 */
#include "receive/rtu_answers.h"

#include <array>
#include <limits>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "requests/envelope.h"
#include "requests/request_layouts.h"
#include "state/tables.h"

namespace dedado {

namespace {

constexpr std::int32_t ALARM_THROTTLE_OFF = 0;

// One more report. The report that finds the count at the limit asks its RTU for a refresh, once
// until the next re-init request. The count stops short of overflowing.
void countReport(VpiState& state, std::uint16_t rtuAddress) {
  const std::int32_t before = state.rbeCount;
  if (before < std::numeric_limits<std::int32_t>::max()) state.rbeCount = before + 1;
  // Tests the count before the increment. Starting from 0, the 101st report finds 100 and asks for
  // a refresh. Later reports find more and send nothing until a REINIT resets the count.
  if (before == RBE_INIT_LIMIT) sendRbeInit(state, rtuAddress, RBE_MODE_REFRESH);
}

}  // namespace

void answerAlarmMessage() {
  BSIAlmThrottle(ALARM_THROTTLE_OFF);
}

void answerRbeMessage(VpiState& state, const RbeAnswerDue& due) {
  switch (due.kind) {
    case RbeAnswerDue::Kind::REPORT:
      sendRbeAck(state, due.rtuAddress, due.sequence);
      // A result of 1 marks the RTU's first report, which also gets a full init request.
      if (markRbeInitSent(state, due.rtuAddress) == 1) {
        sendRbeInit(state, due.rtuAddress, RBE_MODE_FULL);
      }
      countReport(state, due.rtuAddress);
      break;
    case RbeAnswerDue::Kind::REINIT:
      sendRbeInit(state, due.rtuAddress, RBE_MODE_FULL);
      // Resetting the count lets the refresh at RBE_INIT_LIMIT fire again.
      state.rbeCount = 0;
      break;
    case RbeAnswerDue::Kind::NONE:
      break;
  }
}

void sendRbeAck(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t sequence) {
  std::array<std::uint8_t, RBE_ACK_SIZE> data{};
  wire::Writer out(data);
  if (!buildRbeAck(out, sequence)) return;  // it always fits its buffer
  const SendOutcome sent = sendRequest(state, Sender::RbeAck, rtuAddress, MSG_ID_RBE, data);
  if (sent.bsiResult != bsi::BSI_SEND_OK) {
    err(host::LOG_NOTICE, "DedADO: Can not send ack to RBE(%d)", sent.bsiResult);
  }
}

void sendRbeInit(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t mode) {
  std::array<std::uint8_t, RBE_INIT_SIZE> data{};
  wire::Writer out(data);
  if (!buildRbeInit(out, state.rbeRate, mode)) return;  // it always fits its buffer
  const SendOutcome sent = sendRequest(state, Sender::RbeInit, rtuAddress, MSG_ID_RBE, data);
  if (sent.bsiResult == bsi::BSI_SEND_OK) {
    err(host::LOG_NOTICE, "DedADO: Sent RBE Init Request to RTU %X", rtuAddress);
  } else {
    err(host::LOG_NOTICE, "DedADO: Can not send Init Request to RTU(%d)", sent.bsiResult);
  }
}

}  // namespace dedado
