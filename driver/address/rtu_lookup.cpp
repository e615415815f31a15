#include "address/rtu_lookup.h"

#include <array>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "wire/cursor.h"

namespace dedado {

std::optional<std::uint16_t> resolveRtuName(const char* name) {
  // BsiNodeInfo: OpenBSI fills it; only its length (set here) and nodeAddress are ours to use.
  std::array<std::uint8_t, bsi::NODE_INFO_SIZE> nodeInfo{};
  wire::storeU16(&nodeInfo[bsi::NODE_INFO_LENGTH_OFFSET],
                 static_cast<std::uint16_t>(bsi::NODE_INFO_SIZE));
  const std::int32_t result = BSINetNodeByName(name, nodeInfo.data());
  if (result != BSI_NODE_FOUND) {
    err(host::LOG_NOTICE, "DedADO: Can not find RTU name : %s,%d", name, result);
    return std::nullopt;
  }
  // Address 0 is the gate table's "no RTU" and 0xFFFF the RTU table's free marker: a gate bound
  // to either would be taken for an unbound gate or a free slot. Whatever OpenBSI says, such an
  // address names no RTU the driver can serve.
  const std::uint16_t address = wire::loadU16(&nodeInfo[bsi::NODE_INFO_ADDRESS_OFFSET]);
  if (address == 0 || address == 0xFFFF) {
    err(host::LOG_NOTICE, "DedADO: RTU name %s has network address %d, which names no RTU: refused",
        name, address);
    return std::nullopt;
  }
  return address;
}

}  // namespace dedado
