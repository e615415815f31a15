#pragma once
// One send routine for every message the driver sends to an RTU, driven by a policy per sender:
// how often it tries when OpenBSI has no buffer for the reply, how long it pauses, which command
// result each outcome yields and which lines it logs.

#include <cstddef>
#include <cstdint>
#include <span>

#include "state/vpi_state.h"

namespace dedado {

enum class Sender : std::uint8_t {
  Write,       // analog or logical write
  BitWrite,    // M, A, C or Q bit write
  SingleRead,  // read of one gate, by name or by MSD
  BlockRead,   // read of a run of gates by MSD
  PollPacket,  // one packet of an MSD poll
  RbeAck,      // acknowledgement of an RBE report (no reply expected)
  RbeInit,     // RBE init request
};

inline constexpr int SEND_RETRIES = 30;

struct SendPolicy {
  int tries;                      // 1, or SEND_RETRIES
  std::uint32_t retryPauseMs;     // after each "no buffer" result; 0: none
  std::uint32_t settlePauseMs;    // after a successful send; 0: none
  std::int32_t noBufferResult;    // result when the last try found no buffer
  std::int32_t failureResult;     // result on any other failure
  std::int32_t failure118Result;  // result on -118 (the block read tells it apart)
  bool logsSendFailure;           // "DedADO: BSISendData failed (%d)"
  bool logsBufferLines;           // the two lines that ask to lower the sample rate
  std::uint8_t function;          // FN_RDB or FN_RBE
  std::uint16_t replyExpected;
};

const SendPolicy& policyOf(Sender sender);

struct SendOutcome {
  std::int32_t result;     // VPI_DONE when OpenBSI took the message, else the policy's result
  std::int32_t bsiResult;  // the last BSISendData result
};

// Builds the header (rtuAddress, msgId, the policy's function and replyExpected, the instance's
// network file version) and sends `data` under the sender's policy. The RBE senders log no
// failure line here: their callers log their own.
SendOutcome sendRequest(const VpiState& state, Sender sender, std::uint16_t rtuAddress,
                        std::uint16_t msgId, std::span<const std::uint8_t> data);

}  // namespace dedado
