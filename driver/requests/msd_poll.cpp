#include <array>
#include <cstring>

#include "database/msd_database.h"
#include "outside/host_runtime.h"
#include "requests/buffer_wait.h"
#include "requests/envelope.h"
#include "requests/read_paths.h"
#include "requests/request_layouts.h"
#include "state/message_ids.h"

namespace dedado {

namespace {

void setPolling(VpiState& state, std::uint8_t on) {
  std::atomic_ref<std::uint8_t>(state.msdPolling).store(on, std::memory_order_release);
}

// The signal name of a gate as the host defines it: its GateDef address text (at most 39
// characters) after the first ':'. None when the text has no ':' or runs past 39 characters.
struct HostSignalName {
  std::array<char, host::GATE_DEF_ADDRESS_MAX + 1> text{};  // NUL-terminated
  std::size_t nameAt = 0;
  bool found = false;

  const char* name() const { return text.data() + nameAt; }
  std::size_t nameLength() const { return std::strlen(name()); }
};

HostSignalName hostSignalName(const VpiState& state, std::uint32_t gate) {
  // Cleared before each call: the host's answer is not examined, and a gate it does not know
  // must not take the previous gate's text.
  std::array<std::uint8_t, host::GATE_DEF_SIZE> gateDef{};
  Qel5GetGateDef(state.clientId, static_cast<std::int32_t>(gate), gateDef.data());
  HostSignalName result;
  const auto* address = gateDef.data() + host::GATE_DEF_ADDRESS_OFFSET;
  const auto* end =
      static_cast<const std::uint8_t*>(std::memchr(address, 0, host::GATE_DEF_ADDRESS_MAX + 1));
  if (end == nullptr) return result;
  std::memcpy(result.text.data(), address, static_cast<std::size_t>(end - address));
  const char* colon = std::strchr(result.text.data(), ':');
  if (colon == nullptr) return result;
  result.nameAt = static_cast<std::size_t>(colon + 1 - result.text.data());
  result.found = true;
  return result;
}

// A gate bound to the RTU that cannot be named in a packet would put the reply's elements and
// the gates out of step (the decoder walks every gate of the RTU). Such a binding can only come
// from a database saved for other gates, so the gate is released from the RTU.
void unbindUnnamedGate(VpiState& state, std::uint32_t gate, std::uint16_t rtu) {
  store(state.gates[gate].rtuAddress, 0);
  err(host::LOG_NOTICE, "DedADO: Gate %d of RTU %d has no signal name to poll, unbound",
      static_cast<int>(gate), rtu);
}

// Fills one packet with the names of the RTU's gates from `gate` on, until the names pass 200
// bytes or the table ends; answers the gate after the last one looked at.
struct Packet {
  std::uint32_t firstGate = GATE_TABLE_SIZE;  // the first gate named in it
  std::uint32_t names = 0;
  std::uint32_t resumeAt = GATE_TABLE_SIZE;
  bool fits = true;  // every byte went into the buffer
};

// The packet closes after the name that takes it past 200 bytes, so the longest name the poll
// reads (39 characters and its NUL) always fits behind them.
static_assert(READ_BY_NAME_HEAD_SIZE + POLL_NAMES_CLOSE_AFTER + host::GATE_DEF_ADDRESS_MAX + 1 <=
              POLL_PACKET_BUFFER);

Packet fillPacket(VpiState& state, std::uint16_t rtu, std::uint32_t gate, wire::Writer& request) {
  Packet packet;
  std::size_t nameBytes = 0;
  packet.fits = beginReadByName(request);
  for (; gate < GATE_TABLE_SIZE; ++gate) {
    if (!boundTo(state.gates[gate], rtu)) continue;
    const HostSignalName signal = hostSignalName(state, gate);
    if (!signal.found) {
      unbindUnnamedGate(state, gate, rtu);
      continue;
    }
    packet.fits = appendName(request, signal.name()) && packet.fits;
    err(host::LOG_TRACE, "DedADO: Request MSD for Tag %s,Id=%d", signal.name(),
        static_cast<int>(gate));
    if (packet.names++ == 0) packet.firstGate = gate;
    nameBytes += signal.nameLength() + 1;
    if (nameBytes > POLL_NAMES_CLOSE_AFTER) {
      ++gate;
      break;
    }
  }
  packet.fits = finishReadByName(request, static_cast<std::uint8_t>(packet.names)) && packet.fits;
  packet.resumeAt = gate;
  return packet;
}

}  // namespace

std::int32_t pollMsds(VpiState& state, const GateIoData& io) {
  const auto rtu = static_cast<std::uint16_t>(io.rtuAddress);
  waitForBuffers(BufferWait::BeforePoll);
  setPolling(state, 1);

  // Each gate keeps the MSD it had until the RTU answers its name: an answer replaces it and a
  // refusal forgets it (the reply decoder does both while the poll runs), while a gate whose
  // answer never comes (the RTU offline, the reply lost) keeps it, so that the save after the poll
  // does not lose what was known.
  for (auto& gate : state.gates) {
    if (boundTo(gate, rtu)) store(gate.status, GATE_PENDING);
  }
  err(host::LOG_NOTICE, "DedADO: Start polling MSD's for RTU %d!", rtu);

  // Gates of address 0 are the unassigned ones: a poll of RTU 0 names none of them.
  for (std::uint32_t gate = 0; rtu != 0 && gate < GATE_TABLE_SIZE;) {
    std::array<std::uint8_t, POLL_PACKET_BUFFER> buffer{};
    wire::Writer request(buffer);
    const Packet packet = fillPacket(state, rtu, gate, request);
    gate = packet.resumeAt;
    if (packet.names == 0) continue;
    if (!packet.fits) {
      // Never sent cut short; the buffer is sized so that this cannot happen.
      err(host::LOG_NOTICE,
          "DedADO: MSD poll packet for RTU %d does not fit its buffer, poll "
          "abandoned",
          rtu);
      setPolling(state, 0);
      return VPI_COMM_FAIL;
    }
    err(host::LOG_TRACE, "DedADO: Send reqest for %d MSD's rtu=%d", static_cast<int>(packet.names),
        rtu);
    const auto outcome =
        sendRequest(state, Sender::PollPacket, rtu,
                    byNameMsgId(static_cast<std::uint16_t>(packet.firstGate)), request.written());
    if (outcome.result != VPI_DONE) {
      setPolling(state, 0);
      return VPI_COMM_FAIL;
    }
  }

  waitForBuffers(BufferWait::AfterPoll);
  err(host::LOG_NOTICE, "DedADO: MSD's request passed !!");
  setPolling(state, 0);
  saveMsdDatabase(state);
  return VPI_DONE;
}

}  // namespace dedado
