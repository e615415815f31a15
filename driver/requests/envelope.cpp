/*
 * Sends a request to OpenBSI under a fixed policy per Sender. The policy sets the try count, the
 * pauses, the header's function code and reply flag, and whether failures are logged. It also maps
 * each kind of failure to a VPI result. sendRequest encodes the 20-byte header from the policy and
 * the state's net file version. It calls BSISendData, retrying only while no buffer is free, and
 * returns both the VPI result and OpenBSI's raw result.
 */
#include "requests/envelope.h"

#include <array>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "wire/bsi_header.h"

namespace dedado {

namespace {

// A write makes one try with no pause, and every failure, no buffer included, becomes
// VPI_COMM_FAIL.
constexpr SendPolicy writePolicy = {.tries = 1,
                                    .retryPauseMs = 0,
                                    .settlePauseMs = 0,
                                    .noBufferResult = VPI_COMM_FAIL,
                                    .failureResult = VPI_COMM_FAIL,
                                    .failure118Result = VPI_COMM_FAIL,
                                    .logsSendFailure = true,
                                    .logsBufferLines = true,
                                    .function = FN_RDB,
                                    .replyExpected = 1};

// The RBE acknowledgement and init request differ only in replyExpected. Both send once with
// FN_RBE and log nothing here, since sendRbeAck and sendRbeInit log the raw result themselves.
constexpr SendPolicy rbePolicy(std::uint16_t replyExpected) {
  return {.tries = 1,
          .retryPauseMs = 0,
          .settlePauseMs = 0,
          .noBufferResult = VPI_COMM_FAIL,
          .failureResult = VPI_COMM_FAIL,
          .failure118Result = VPI_COMM_FAIL,
          .logsSendFailure = false,
          .logsBufferLines = false,
          .function = FN_RBE,
          .replyExpected = replyExpected};
}

// A value outside the enumeration sends nothing and is refused, without a line: no caller of the
// driver names one, and a bad value must not send anything.
constexpr SendPolicy unknownSenderPolicy = {.tries = 0,
                                            .retryPauseMs = 0,
                                            .settlePauseMs = 0,
                                            .noBufferResult = VPI_REJECT,
                                            .failureResult = VPI_REJECT,
                                            .failure118Result = VPI_REJECT,
                                            .logsSendFailure = false,
                                            .logsBufferLines = false,
                                            .function = FN_RDB,
                                            .replyExpected = 1};

// A single read retries a full buffer up to SEND_RETRIES times, 128 ms apart, and pauses 8 ms
// after a good send. Running out of buffers is a rejection; other failures are a communication
// failure.
constexpr SendPolicy singleReadPolicy = {.tries = SEND_RETRIES,
                                         .retryPauseMs = 128,
                                         .settlePauseMs = 8,
                                         .noBufferResult = VPI_REJECT,
                                         .failureResult = VPI_COMM_FAIL,
                                         .failure118Result = VPI_COMM_FAIL,
                                         .logsSendFailure = true,
                                         .logsBufferLines = true,
                                         .function = FN_RDB,
                                         .replyExpected = 1};

// A block read waits 1 s between tries and 64 ms after success. Only failure 118 is a
// communication failure; every other failure is a rejection.
constexpr SendPolicy blockReadPolicy = {.tries = SEND_RETRIES,
                                        .retryPauseMs = 1000,
                                        .settlePauseMs = 64,
                                        .noBufferResult = VPI_REJECT,
                                        .failureResult = VPI_REJECT,
                                        .failure118Result = VPI_COMM_FAIL,
                                        .logsSendFailure = true,
                                        .logsBufferLines = false,
                                        .function = FN_RDB,
                                        .replyExpected = 1};

// A poll packet pauses 256 ms after a good send, the longest settle, and treats every failure as a
// communication failure.
constexpr SendPolicy pollPacketPolicy = {.tries = SEND_RETRIES,
                                         .retryPauseMs = 1000,
                                         .settlePauseMs = 256,
                                         .noBufferResult = VPI_COMM_FAIL,
                                         .failureResult = VPI_COMM_FAIL,
                                         .failure118Result = VPI_COMM_FAIL,
                                         .logsSendFailure = true,
                                         .logsBufferLines = false,
                                         .function = FN_RDB,
                                         .replyExpected = 1};

// The acknowledgement expects no reply; the init request expects one.
constexpr SendPolicy rbeAckPolicy = rbePolicy(0);
constexpr SendPolicy rbeInitPolicy = rbePolicy(1);

}  // namespace

// Every sender has its case and there is no default: a sender added without a policy does not
// compile (-Wswitch). A value outside the enumeration falls through to the refusal.
const SendPolicy& policyOf(Sender sender) {
  switch (sender) {
    case Sender::Write:
    case Sender::BitWrite:
      return writePolicy;
    case Sender::SingleRead:
      return singleReadPolicy;
    case Sender::BlockRead:
      return blockReadPolicy;
    case Sender::PollPacket:
      return pollPacketPolicy;
    case Sender::RbeAck:
      return rbeAckPolicy;
    case Sender::RbeInit:
      return rbeInitPolicy;
  }
  return unknownSenderPolicy;
}

SendOutcome sendRequest(const VpiState& state, Sender sender, std::uint16_t rtuAddress,
                        std::uint16_t msgId, std::span<const std::uint8_t> data) {
  const SendPolicy& policy = policyOf(sender);
  std::array<std::uint8_t, BSI_HEADER_LENGTH> header{};
  encodeBsiHeader({.rtuAddress = rtuAddress,
                   .function = policy.function,
                   .msgId = msgId,
                   .netFileVersion = state.netFileVersion,
                   .replyExpected = policy.replyExpected},
                  header);

  // With zero tries, as for an unknown sender, BSISendData is never called and result keeps 0.
  std::int32_t result = 0;
  for (int attempt = 0; attempt < policy.tries; ++attempt) {
    result = BSISendData(data.data(), static_cast<std::int32_t>(data.size()), header.data());
    // Only a full buffer is retried; success or any other failure ends the loop. A no-buffer
    // result on the last try still pauses before leaving, so a single read that never finds a
    // buffer spends SEND_RETRIES × 128 ms.
    if (result != bsi::BSI_NO_BUFFER) break;
    if (policy.retryPauseMs != 0) Sleep(policy.retryPauseMs);
  }

  if (result == bsi::BSI_SEND_OK) {
    // The settle pause follows only a send that OpenBSI accepted.
    if (policy.settlePauseMs != 0) Sleep(policy.settlePauseMs);
    return {VPI_DONE, result};
  }
  if (policy.logsSendFailure) err(host::LOG_NOTICE, "DedADO: BSISendData failed (%d)", result);
  // Here every try found the buffers full.
  if (result == bsi::BSI_NO_BUFFER) {
    if (policy.logsBufferLines) {
      err(host::LOG_NOTICE, "DedADO: Unable to reserv buffer for ret msg");
      err(host::LOG_NOTICE, "DedADO: Reduce gates sample rate");
    }
    return {policy.noBufferResult, result};
  }
  // Failure 118 has its own mapping because the block read treats it differently from its other
  // failures.
  if (result == bsi::BSI_SEND_FAILED_118) return {policy.failure118Result, result};
  return {policy.failureResult, result};
}

}  // namespace dedado
