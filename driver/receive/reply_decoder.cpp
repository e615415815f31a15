#include "receive/reply_decoder.h"

#include "outside/host_runtime.h"
#include "receive/gate_update.h"
#include "receive/write_answer.h"
#include "requests/bsi_header.h"
#include "state/tables.h"
#include "state/write_handshake.h"
#include "wire/cursor.h"

namespace dedado {

namespace {

// DECODED: a value stored; REFUSED: the RTU's error code for the signal; REJECTED: a data type
// that ends the reply; CUT: the element runs past the end of the body.
enum class Element { DECODED, REFUSED, REJECTED, CUT };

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
void confirmWrite(VpiState& state, std::uint16_t gateId) {
  GateSlot& gate = state.gates[gateId];
  if ((load(gate.flags) & FLAG_HAS_VALUE) != 0) store(gate.status, GATE_OK);
  answerWrite(state, gateId, WRITE_DONE);
}

// The RTU refused a written value: the gate's status first, then the outcome.
void refuseWrite(VpiState& state, std::uint16_t gateId) {
  store(state.gates[gateId].status, GATE_PENDING);
  answerWrite(state, gateId, WRITE_REFUSED);
}

// One element at the cursor, for gate `gateId`. Nothing of the gate changes unless the whole
// element lies inside the body.
Element decodeElement(VpiState& state, wire::Reader& in, std::uint16_t gateId, bool errorBytes) {
  GateSlot& gate = state.gates[gateId];
  if (errorBytes) {
    const std::uint8_t error = in.u8();
    if (!in.ok()) return Element::CUT;
    if (error != 0) {
      err(host::LOG_NOTICE, "DedADO: Can not find tag for gate %s (%X)",
          gateName(state, gateId).text, error);
      store(gate.status, GATE_PENDING);
      return Element::REFUSED;
    }
  }

  // A gate without MSD, and every gate during an MSD poll, was asked for by name: the RTU sends
  // the MSD and database version after the value.
  const bool polling = load(state.msdPolling) == 1;
  const bool learns = polling || load(gate.msd) == 0;

  const std::uint8_t type = in.u8();
  if (!in.ok()) return Element::CUT;
  const std::uint8_t dataType = type & DT_MASK;
  if (dataType == DT_ILLEGAL) {
    err(host::LOG_NOTICE, "VirURO: Got Illegal Data type");
    return Element::REJECTED;
  }
  if (dataType == DT_STRING) {
    err(host::LOG_NOTICE, "VirURO: Got String Type - Not Supported");
    return Element::REJECTED;
  }
  const std::size_t valueSize = dataType == DT_ANALOG ? 4 : 1;
  if (!in.has(valueSize + (learns ? 4 : 0))) return Element::CUT;

  // A logical value goes to the upper half of the cell; the lower half keeps what it held.
  const std::uint32_t value =
      dataType == DT_ANALOG ? in.u32() : withLogical(load(gate.value), in.u8());
  storeReplyValue(gate, value, type);
  if (learns) {
    const std::uint16_t msd = in.u16();
    store(gate.msd, msd);
    if (polling) {
      err(host::LOG_TRACE, "DedADO: Got MSD# %X for Tag %s", msd, gateName(state, gateId).text);
    }
    store(gate.dbVersion, in.u16());
  }
  handToHost(state, gateId, value);
  return Element::DECODED;
}

}  // namespace

void decodeReply(VpiState& state) {
  decodeReply(state, state.rxData);
}

void decodeReply(VpiState& state, std::span<const std::uint8_t> body) {
  const std::uint16_t id = decodeBsiHeader(state.rxHeader).msgId;
  if (id == MSG_ID_RBE) {
    err(host::LOG_NOTICE, "DedADO: Got response to INIT_REQ from RBE");
    return;
  }
  if (id >= GATE_TABLE_SIZE) {
    err(host::LOG_NOTICE, "DedADO: Got Illegal msg_id(%d)", id);
    return;
  }

  wire::Reader in(body);
  const std::uint8_t replyFlags = in.u8();
  std::uint8_t count = in.u8();
  if (!in.ok()) {
    err(host::LOG_NOTICE, "DedADO: Reply for gate Id %d too short (%d bytes), dropped", id,
        static_cast<int>(body.size()));
    return;
  }
  if (count == 0) {
    confirmWrite(state, id);
    return;
  }
  const bool errorBytes = (replyFlags & REPLY_ERROR_BYTES) != 0;
  if (errorBytes && body.size() > 2 && body[2] == REPLY_ERR_MI) {
    err(host::LOG_NOTICE, "DedADO: Can not Write Value (MI) for gate %s(%X)",
        gateName(state, id).text, REPLY_ERR_MI);
    refuseWrite(state, id);
    return;
  }

  std::uint16_t gateId = id;
  while (count != 0) {
    const Element outcome = decodeElement(state, in, gateId, errorBytes);
    // A refusal in the first element answers a write of this gate, whatever the code.
    if (outcome == Element::REFUSED && gateId == id) answerWrite(state, id, WRITE_REFUSED);
    if (outcome == Element::REJECTED) return;
    if (outcome == Element::CUT) {
      err(host::LOG_NOTICE,
          "DedADO: Reply for gate Id %d ends inside the element of gate Id %d, %d of %d "
          "elements dropped",
          id, gateId, count, body[1]);
      return;
    }
    if (--count == 0) return;
    gateId = nextGateOfRtu(state, gateId, load(state.gates[gateId].rtuAddress));
    if (gateId == NO_GATE) return;
  }
}

}  // namespace dedado
