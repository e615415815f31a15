/*
 * Decodes report-by-exception messages and sends their answers itself. decodeRbe picks the
 * function code: a re-init from the RTU gets a full-mode init request and zeroes the report count.
 * A report is applied element by element (gate lookup, slot store, value to the host), then
 * acknowledged, followed by a full-mode init when markRbeInitSent returns 1, and then counted.
 * state.rbeCount is one count for all RTUs, and the report that finds it at RBE_INIT_LIMIT asks
 * its own RTU for a refresh.
 */
#include "receive/rbe_decoder.h"

#include <array>
#include <bit>
#include <limits>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "receive/gate_update.h"
#include "receive/rbe_message.h"
#include "requests/bsi_header.h"
#include "requests/envelope.h"
#include "requests/request_layouts.h"
#include "state/tables.h"

namespace dedado {

namespace {

class RbeApplier final : public RbeElementSink {
 public:
  RbeApplier(VpiState& state, const RbeReportHead& head) : state_(state), head_(head) {}

  void onRbeElement(const RbeElement& element) override {
    const char* name = element.name ? element.name->data() : nullptr;
    const std::int32_t found =
        findGate(state_, head_.rtuAddress, element.msd, head_.dbVersion, name);
    if (found < 0) {
      err(host::LOG_TRACE, "DedADO: Can not find Rbe Msd#%X,Val=%f", element.msd,
          static_cast<double>(std::bit_cast<float>(element.value)));
      return;
    }
    const auto gateId = static_cast<std::uint16_t>(found);
    storeReportedReading(state_.gates[gateId],
                         {.rtuAddress = head_.rtuAddress,
                          .msd = element.msd,
                          .dbVersion = head_.dbVersion,
                          .value = element.value,
                          .flags = static_cast<std::uint8_t>(element.status | FLAG_HAS_VALUE)});
    handToHost(state_, gateId, element.value);
  }

 private:
  VpiState& state_;
  const RbeReportHead& head_;
};

// One more report. The report that finds the count at the limit asks its RTU for a refresh, once
// until the next re-init request. The count stops short of overflowing.
void countReport(VpiState& state, std::uint16_t rtuAddress) {
  const std::int32_t before = state.rbeCount;
  // Saturating keeps the count from wrapping to a negative value that would climb back to the
  // limit and send another refresh.
  if (before < std::numeric_limits<std::int32_t>::max()) state.rbeCount = before + 1;
  // Example: after a re-init the count is 0; the 101st report finds 100 and sends the refresh, and
  // every later report finds more, so none follows until a re-init resets the count.
  if (before == RBE_INIT_LIMIT) sendRbeInit(state, rtuAddress, RBE_MODE_REFRESH);
}

void decodeReport(VpiState& state, std::span<const std::uint8_t> body) {
  const auto head = readRbeReportHead(body);
  if (!head) {
    // No head was read, so the address comes from the received header.
    err(host::LOG_NOTICE, "DedADO: RBE report from RTU %d too short (%d bytes), dropped",
        decodeBsiHeader(state.rxHeader).rtuAddress, static_cast<int>(body.size()));
    return;
  }
  err(host::LOG_TRACE, "DedADO: Got %d RBE elements from Rtu %X,Type=%X", head->count,
      head->rtuAddress, head->type);
  noteDatabaseVersion(state, head->rtuAddress, head->dbVersion);
  RbeApplier applier(state, *head);
  const RbeElementsParsed parsed = parseRbeElements(body, *head, applier);
  if (parsed.cut) {
    // The elements before the cut were applied; the report is still acknowledged and counted,
    // as the RTU would otherwise send the same report, cut the same way, again.
    err(host::LOG_NOTICE,
        "DedADO: RBE report from RTU %d ends inside element %d of %d, %d elements dropped",
        head->rtuAddress, parsed.delivered + 1, parsed.announced,
        parsed.announced - parsed.delivered);
  }
  // Sent once the elements are applied, matched or not, echoing the report's sequence.
  sendRbeAck(state, head->rtuAddress, head->sequence);
  if (markRbeInitSent(state, head->rtuAddress) == 1) {
    sendRbeInit(state, head->rtuAddress, RBE_MODE_FULL);
  }
  // Counted after the answers, so a report that triggers the refresh sends it last.
  countReport(state, head->rtuAddress);
}

}  // namespace

void decodeRbe(VpiState& state) {
  // OpenBSI reports no length, so the body is all of rxData; a count that overruns the message
  // reads on into the fill the receive thread leaves.
  decodeRbe(state, state.rxData);
}

void decodeRbe(VpiState& state, std::span<const std::uint8_t> body) {
  if (body.empty()) {
    err(host::LOG_NOTICE, "DedADO: RBE message from RTU %d is empty, dropped",
        decodeBsiHeader(state.rxHeader).rtuAddress);
    return;
  }
  const std::uint8_t function = body[0];
  if (function == RBE_FC_REINIT) {
    // Zeroing the count re-arms the refresh, since countReport sends it only when the count before
    // a report equals RBE_INIT_LIMIT.
    sendRbeInit(state, decodeBsiHeader(state.rxHeader).rtuAddress, RBE_MODE_FULL);
    state.rbeCount = 0;
    return;
  }
  if (function != RBE_FC_REPORT) {
    err(host::LOG_NOTICE, "DedADO: Got Invalid FC(%X) for RBE", function);
    return;
  }
  decodeReport(state, body);
}

void sendRbeAck(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t sequence) {
  std::array<std::uint8_t, RBE_ACK_SIZE> data{};
  wire::Writer out(data);
  if (!buildRbeAck(out, sequence)) return;  // it always fits its buffer
  const SendOutcome sent = sendRequest(state, Sender::RbeAck, rtuAddress, MSG_ID_RBE, data);
  // A failed send is logged and not retried here.
  if (sent.bsiResult != bsi::BSI_SEND_OK) {
    err(host::LOG_NOTICE, "DedADO: Can not send ack to RBE(%d)", sent.bsiResult);
  }
}

void sendRbeInit(const VpiState& state, std::uint16_t rtuAddress, std::uint8_t mode) {
  std::array<std::uint8_t, RBE_INIT_SIZE> data{};
  wire::Writer out(data);
  // state.rbeRate fills the rate bytes of the request.
  if (!buildRbeInit(out, state.rbeRate, mode)) return;
  const SendOutcome sent = sendRequest(state, Sender::RbeInit, rtuAddress, MSG_ID_RBE, data);
  if (sent.bsiResult == bsi::BSI_SEND_OK) {
    err(host::LOG_NOTICE, "DedADO: Sent RBE Init Request to RTU %X", rtuAddress);
  } else {
    err(host::LOG_NOTICE, "DedADO: Can not send Init Request to RTU(%d)", sent.bsiResult);
  }
}

}  // namespace dedado
