#include "receive/reply_apply.h"

#include "outside/host_runtime.h"
#include "receive/gate_update.h"
#include "receive/reply_message.h"
#include "receive/write_answer.h"
#include "state/message_ids.h"
#include "state/tables.h"
#include "state/write_handshake.h"

namespace dedado {

namespace {

struct GateName {
  char text[host::GATE_NAME_SIZE] = {};
};

// The gate's name, for log lines only; always terminated, whatever the host put there.
GateName gateName(const VpiState& state, std::uint16_t gateId) {
  GateName name;
  Qel5GetGateName(state.clientId, gateId, name.text);
  name.text[sizeof name.text - 1] = '\0';
  return name;
}

// A reply without elements: the RTU took a written value. The gate answers reads with what it
// holds from the RTU (status GATE_OK) only when it holds a value from the RTU at all: a
// confirmation is no value, and a gate written before its first value came stays as it was.
void confirmWrite(VpiState& state, std::uint16_t msgId) {
  GateSlot& gate = state.gates[gateOfMsgId(msgId)];
  if ((load(gate.flags) & FLAG_HAS_VALUE) != 0) store(gate.status, GATE_OK);
  answerWrite(state, msgId, WRITE_DONE);
}

// The RTU refused a written value: the gate's status first, then the outcome.
void refuseWrite(VpiState& state, std::uint16_t msgId) {
  store(state.gates[gateOfMsgId(msgId)].status, GATE_PENDING);
  answerWrite(state, msgId, WRITE_REFUSED);
}

// The gate table answers the parse step's questions. Whether an element brings the MSD and the
// database version after the value is the reply's own: its msgId says whether it answers a read
// by name (see state/message_ids.h).
class GateTableWalk {
 public:
  GateTableWalk(const VpiState& state, std::uint16_t msgId)
      : state_(state), byName_(askedByName(msgId)), tableDecides_(msgId == GATE_WITHOUT_NAME_BIT) {}

  bool learns(std::uint16_t gateId) const {
    if (tableDecides_) {
      return load(state_.msdPolling) == 1 || load(state_.gates[gateId].msd) == 0;
    }
    return byName_;
  }

  std::uint16_t nextGate(std::uint16_t gateId) const {
    return nextGateOfRtu(state_, gateId, load(state_.gates[gateId].rtuAddress));
  }

 private:
  const VpiState& state_;
  bool byName_;
  bool tableDecides_;  // gate 32767's replies (see state/message_ids.h)
};

// Each element into its gate and to the host.
class ReplyApplier {
 public:
  ReplyApplier(VpiState& state, std::uint16_t msgId)
      : state_(state), msgId_(msgId), firstGate_(gateOfMsgId(msgId)) {}

  void onReplyElement(const ReplyElement& element) {
    if (element.error != 0) {
      refuseSignal(element);
    } else {
      storeValue(element);
    }
  }

 private:
  void refuseSignal(const ReplyElement& element) {
    err(host::LOG_NOTICE, "DedADO: Can not find tag for gate %s (%X)",
        gateName(state_, element.gateId).text, element.error);
    GateSlot& gate = state_.gates[element.gateId];
    store(gate.status, GATE_PENDING);
    // Asked for by name (an MSD poll, a first read): the RTU knows no such signal, so whatever
    // MSD the gate held names none of its signals.
    if (askedByName(msgId_)) {
      store(gate.msd, 0);
      store(gate.dbVersion, 0);
    }
    // A refusal in the first element answers a write of this gate, whatever the code.
    if (element.gateId == firstGate_) answerWrite(state_, msgId_, WRITE_REFUSED);
  }

  void storeValue(const ReplyElement& element) {
    GateSlot& gate = state_.gates[element.gateId];
    // A logical value goes to the upper half of the cell; the lower half keeps what it held.
    const std::uint32_t value =
        (element.type & DT_MASK) == DT_ANALOG
            ? element.raw
            : withLogical(load(gate.value), static_cast<std::uint8_t>(element.raw));
    storeReplyValue(gate, value, element.type);
    if (element.learnt) {
      store(gate.msd, element.learnt->msd);
      if (load(state_.msdPolling) == 1) {
        err(host::LOG_TRACE, "DedADO: Got MSD# %X for Tag %s", element.learnt->msd,
            gateName(state_, element.gateId).text);
      }
      store(gate.dbVersion, element.learnt->dbVersion);
    }
    handToHost(state_, element.gateId, value);
  }

  VpiState& state_;
  std::uint16_t msgId_;
  std::uint16_t firstGate_;
};

}  // namespace

void applyReply(VpiState& state, const ReceivedHeader& header, std::span<const std::uint8_t> body) {
  const std::uint16_t msgId = header.msgId;
  if (msgId == MSG_ID_RBE) {
    err(host::LOG_NOTICE, "DedADO: Got response to INIT_REQ from RBE");
    return;
  }
  const std::uint16_t id = gateOfMsgId(msgId);
  const auto head = readReplyHead(body);
  if (!head) {
    err(host::LOG_NOTICE, "DedADO: Reply for gate Id %d too short (%d bytes), dropped", id,
        static_cast<int>(body.size()));
    return;
  }
  if (head->count == 0) {
    if (askedByName(msgId)) {
      // A read by name answered with no element: no value, no MSD, and no write of the gate's.
      err(host::LOG_NOTICE, "DedADO: Reply for gate Id %d to a read by name holds no element", id);
      return;
    }
    confirmWrite(state, msgId);
    return;
  }
  if (head->firstError == REPLY_ERR_MI) {
    err(host::LOG_NOTICE, "DedADO: Can not Write Value (MI) for gate %s(%X)",
        gateName(state, id).text, REPLY_ERR_MI);
    refuseWrite(state, msgId);
    return;
  }

  GateTableWalk walk(state, msgId);
  ReplyApplier applier(state, msgId);
  const ReplyElementsParsed parsed = parseReplyElements(body, *head, id, walk, applier);
  if (parsed.end == ReplyEnd::REJECTED && parsed.rejectedType == DT_ILLEGAL) {
    err(host::LOG_NOTICE, "VirURO: Got Illegal Data type");
  } else if (parsed.end == ReplyEnd::REJECTED) {
    err(host::LOG_NOTICE, "VirURO: Got String Type - Not Supported");
  } else if (parsed.end == ReplyEnd::CUT) {
    err(host::LOG_NOTICE,
        "DedADO: Reply for gate Id %d ends inside the element of gate Id %d, %d of %d elements "
        "dropped",
        id, parsed.lastGate, parsed.left, head->count);
  }
}

}  // namespace dedado
