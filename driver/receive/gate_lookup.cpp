#include "receive/gate_lookup.h"

#include <array>
#include <cstring>

#include "outside/host_runtime.h"
#include "state/tables.h"

namespace dedado {

namespace {

// The host's gate whose address is the RTU's stored name joined to the signal name; -1 when
// there is none.
std::int32_t findGateByName(const VpiState& state, const RtuSlot& rtu, const char* signalName) {
  const std::size_t textLength = std::strlen(signalName);
  if (textLength > FIND_GATE_TEXT_MAX) {
    err(host::LOG_NOTICE, "DedADO: Tag %.46s... too long to look up (%d characters)", signalName,
        static_cast<int>(textLength));
    return -1;
  }

  // The tag text is the RTU's stored name and the signal name. A name stored with its ':' (RTU
  // names of 1 to 4 characters) ends at that ':', so that "R1:" joins "AI.X.Y" as "R1:AI.X.Y";
  // otherwise the 5 name bytes, NUL-filled when shorter, precede the text at byte 5.
  std::array<char, 52> tag{};
  const char* colon = static_cast<const char*>(std::memchr(rtu.name, ':', RTU_NAME_SIZE));
  std::size_t nameBytes = RTU_NAME_SIZE;
  if (colon != nullptr) {
    nameBytes = static_cast<std::size_t>(colon - rtu.name) + 1;
    std::memcpy(tag.data(), rtu.name, nameBytes);
  } else {
    for (std::size_t i = 0; i < RTU_NAME_SIZE && rtu.name[i] != '\0'; ++i) tag[i] = rtu.name[i];
  }
  std::memcpy(tag.data() + nameBytes, signalName, textLength + 1);

  std::int32_t hostGateId = 0;
  if (host::low16(Qel5GetGateIdByAddressStr(state.clientId, state.driverNo, tag.data(),
                                            &hostGateId)) != 0) {
    err(host::LOG_NOTICE, "DedADO: Can not find gate for Tag %s", tag.data());
    return -1;
  }
  const auto id = static_cast<std::uint16_t>(hostGateId);
  if (id >= GATE_TABLE_SIZE) {
    err(host::LOG_NOTICE, "DedADO: Gate id %d of Tag %s is outside the gate table", id, tag.data());
    return -1;
  }
  return id;
}

}  // namespace

std::int32_t findReportedGate(const VpiState& state, std::uint16_t rtuAddress, std::uint16_t msd,
                              std::uint16_t dbVersion, const char* signalName) {
  if (const std::int32_t id = findGateByMsd(state, rtuAddress, msd, dbVersion); id >= 0) {
    return id;
  }
  if (signalName == nullptr) return -1;
  const RtuSlot* rtu = findRtu(state, rtuAddress);
  if (rtu == nullptr) return -1;
  return findGateByName(state, *rtu, signalName);
}

}  // namespace dedado
