#pragma once
// What the driver answers the messages it receives, one place per kind of message: the alarm
// throttle after every alarm message; for RBE, the acknowledgement of each report and the init
// requests that keep the RTUs reporting: one at each RTU's first report after start-up, one
// whenever an RTU asks, and one (mode 1) when the count of reports reaches RBE_INIT_LIMIT.

#include <cstdint>

#include "receive/rbe_apply.h"
#include "state/vpi_state.h"

namespace dedado {

inline constexpr std::int32_t RBE_INIT_LIMIT = 100;
inline constexpr std::uint8_t RBE_MODE_FULL = 2;     // at a first report, and on request
inline constexpr std::uint8_t RBE_MODE_REFRESH = 1;  // when the report count reaches the limit

// After every alarm message, whatever it held.
void answerAlarmMessage();

// The answer an RBE message is owed, and the count of reports that decides the refresh.
void answerRbeMessage(VpiState& state, const RbeAnswerDue& due);

// The acknowledgement of report `sequence` (08 01 seq), one try, no reply expected.
void sendRbeAck(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t sequence);

// The init request (03 01 rateLo rateHi 01 mode 00 00 03), one try, a reply expected.
void sendRbeInit(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t mode);

}  // namespace dedado
