#include <array>

#include "outside/host_runtime.h"
#include "requests/buffer_wait.h"
#include "requests/envelope.h"
#include "requests/gate_io.h"
#include "requests/read_paths.h"
#include "requests/request_layouts.h"
#include "state/tables.h"

namespace dedado {

std::int32_t blockRead(VpiState& state, const GateIoData& io) {
  // The key holds the first gate in its low 16 bits and the count, signed, in its high 16 bits.
  const auto first = static_cast<std::uint16_t>(static_cast<std::uint32_t>(io.key) & 0xFFFFu);
  const auto count = static_cast<std::int16_t>(static_cast<std::uint32_t>(io.key) >> 16);
  if (first >= GATE_TABLE_SIZE || count > static_cast<std::int32_t>(BLOCK_MAX_GATES)) {
    err(host::LOG_NOTICE, "DedADO: Block key %d is outside the gate table or over %d gates", io.key,
        static_cast<int>(BLOCK_MAX_GATES));
    return VPI_REJECT;
  }

  const GateSlot& firstSlot = state.gates[first];
  const std::uint16_t rtu = load(firstSlot.rtuAddress);
  // The block's RTU is its first gate's: a first gate that no address bound in this run names no
  // RTU, and its walk would run over gates that are not this block's.
  if (rtu == 0 || !boundTo(firstSlot, rtu)) {
    err(host::LOG_NOTICE, "DedADO: Block read of gate %d refused, the gate is bound to no RTU",
        first);
    return VPI_REJECT;
  }
  waitForBuffers(BufferWait::BeforeBlockRead);

  // One request names one version of the RTU's database: the first gate's. A gate that learnt
  // its MSD under another version would be read at that MSD in the first gate's database, where
  // it may name another signal; such a block is refused as one with an MSD not yet learnt.
  const std::uint16_t dbVersion = load(firstSlot.dbVersion);
  std::array<std::uint16_t, BLOCK_MAX_GATES> msds{};
  std::size_t listed = 0;
  for (std::uint32_t gate = first; static_cast<std::int32_t>(listed) < count;) {
    const std::uint16_t msd = load(state.gates[gate].msd);
    if (msd == 0 || load(state.gates[gate].dbVersion) != dbVersion) {
      err(host::LOG_TRACE, "DedADO: Block read fail(%d), poll MSD's !", static_cast<int>(gate));
      return VPI_REJECT;
    }
    msds[listed++] = msd;  // listed < count <= BLOCK_MAX_GATES
    gate = nextGateOfRtu(state, gate, rtu);
    if (gate == NO_GATE) break;
  }
  if (listed == 0) {
    // A read of no MSD is answered without elements, which the receive path takes for a write's
    // confirmation: it would mark the first gate good and release a waiting write.
    err(host::LOG_TRACE, "DedADO: Block of gate %d lists no gate, nothing read", first);
    return VPI_REJECT;
  }
  err(host::LOG_TRACE, "DedADO :Start to read %d MSD's", static_cast<int>(listed));

  std::array<std::uint8_t, BLOCK_READ_BUFFER> buffer{};
  wire::Writer request(buffer);
  if (!buildReadByMsd(request, dbVersion, std::span(msds).first(listed))) {
    return refuseUnfit("block read", first);
  }
  return sendRequest(state, Sender::BlockRead, rtu, first, request.written()).result;
}

}  // namespace dedado
