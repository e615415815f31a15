/*
 * Applies report-by-exception messages and returns the answer they are owed instead of sending it.
 * applyRbe picks the function code. applyReport reads the fixed head, notes the database version,
 * then lets parseRbeElements feed each element to RbeApplier, which finds the gate, stores the
 * reading into its slot and hands the value to the host. A report's answer carries the RTU address
 * from its own head, and a re-init's answer carries the one from the received header.
 */
#include "receive/rbe_apply.h"

#include <bit>

#include "outside/host_runtime.h"
#include "receive/gate_lookup.h"
#include "receive/gate_update.h"
#include "receive/rbe_message.h"

namespace dedado {

namespace {

class RbeApplier final : public RbeElementSink {
 public:
  RbeApplier(VpiState& state, const RbeReportHead& head) : state_(state), head_(head) {}

  void onRbeElement(const RbeElement& element) override {
    // With RBE_NAMES the view's data is followed by a NUL in the body, so it passes as a C string;
    // without it, the lookup gets null.
    const char* name = element.name ? element.name->data() : nullptr;
    const std::int32_t found =
        findReportedGate(state_, head_.rtuAddress, element.msd, head_.dbVersion, name);
    // An unmatched element, such as MSD 0xFFFF read from the buffer fill, is only traced and
    // skipped, with its raw word printed as a float whatever its kind.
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

RbeAnswerDue applyReport(VpiState& state, const ReceivedHeader& header,
                         std::span<const std::uint8_t> body) {
  const auto head = readRbeReportHead(body);
  if (!head) {
    err(host::LOG_NOTICE, "DedADO: RBE report from RTU %d too short (%d bytes), dropped",
        header.rtuAddress, static_cast<int>(body.size()));
    return {};
  }
  err(host::LOG_TRACE, "DedADO: Got %d RBE elements from Rtu %X,Type=%X", head->count,
      head->rtuAddress, head->type);
  // Done before the elements, so gates learnt under another version are already pending when this
  // report's readings are stored.
  noteDatabaseVersion(state, head->rtuAddress, head->dbVersion);
  RbeApplier applier(state, *head);
  const RbeElementsParsed parsed = parseRbeElements(body, *head, applier);
  // Example: 5 announced and 3 delivered logs element 4 of 5 with 2 dropped, and the REPORT answer
  // still follows.
  if (parsed.cut) {
    err(host::LOG_NOTICE,
        "DedADO: RBE report from RTU %d ends inside element %d of %d, %d elements dropped",
        head->rtuAddress, parsed.delivered + 1, parsed.announced,
        parsed.announced - parsed.delivered);
  }
  // The address comes from the report's head, not from the received header.
  return {.kind = RbeAnswerDue::Kind::REPORT,
          .rtuAddress = head->rtuAddress,
          .sequence = head->sequence};
}

}  // namespace

RbeAnswerDue applyRbe(VpiState& state, const ReceivedHeader& header,
                      std::span<const std::uint8_t> body) {
  if (body.empty()) {
    err(host::LOG_NOTICE, "DedADO: RBE message from RTU %d is empty, dropped", header.rtuAddress);
    return {};
  }
  const std::uint8_t function = body[0];
  if (function == RBE_FC_REINIT) {
    return {.kind = RbeAnswerDue::Kind::REINIT, .rtuAddress = header.rtuAddress};
  }
  if (function != RBE_FC_REPORT) {
    err(host::LOG_NOTICE, "DedADO: Got Invalid FC(%X) for RBE", function);
    return {};
  }
  return applyReport(state, header, body);
}

}  // namespace dedado
