#include "receive/rtu_answers.h"

#include <array>
#include <limits>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "requests/envelope.h"
#include "state/tables.h"

namespace dedado {

namespace {

constexpr std::uint8_t RBE_ACK_CODE = 0x08;
constexpr std::uint8_t RBE_INIT_CODE = 0x03;
constexpr std::int32_t ALARM_THROTTLE_OFF = 0;

// One more report. The report that finds the count at the limit asks its RTU for a refresh, once
// until the next re-init request. The count stops short of overflowing.
void countReport(VpiState& state, std::uint16_t rtuAddress) {
  const std::int32_t before = state.rbeCount;
  if (before < std::numeric_limits<std::int32_t>::max()) state.rbeCount = before + 1;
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
      if (markRbeInitSent(state, due.rtuAddress) == 1) {
        sendRbeInit(state, due.rtuAddress, RBE_MODE_FULL);
      }
      countReport(state, due.rtuAddress);
      break;
    case RbeAnswerDue::Kind::REINIT:
      sendRbeInit(state, due.rtuAddress, RBE_MODE_FULL);
      state.rbeCount = 0;
      break;
    case RbeAnswerDue::Kind::NONE:
      break;
  }
}

void sendRbeAck(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t sequence) {
  const std::array<std::uint8_t, 3> data = {RBE_ACK_CODE, 0x01, sequence};
  const SendOutcome sent = sendRequest(state, Sender::RbeAck, rtuAddress, MSG_ID_RBE, data);
  if (sent.bsiResult != bsi::BSI_SEND_OK) {
    err(host::LOG_NOTICE, "DedADO: Can not send ack to RBE(%d)", sent.bsiResult);
  }
}

void sendRbeInit(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t mode) {
  const std::array<std::uint8_t, 9> data = {RBE_INIT_CODE,
                                            0x01,
                                            static_cast<std::uint8_t>(state.rbeRate & 0xFF),
                                            static_cast<std::uint8_t>(state.rbeRate >> 8),
                                            0x01,
                                            mode,
                                            0x00,
                                            0x00,
                                            0x03};
  const SendOutcome sent = sendRequest(state, Sender::RbeInit, rtuAddress, MSG_ID_RBE, data);
  if (sent.bsiResult == bsi::BSI_SEND_OK) {
    err(host::LOG_NOTICE, "DedADO: Sent RBE Init Request to RTU %X", rtuAddress);
  } else {
    err(host::LOG_NOTICE, "DedADO: Can not send Init Request to RTU(%d)", sent.bsiResult);
  }
}

}  // namespace dedado
