/*
 * Handles VPI_STOP by unregistering from OpenBSI, logging a failure but always reporting done.
 */
#include "lifecycle/stop.h"

#include "outside/host_runtime.h"
#include "outside/openbsi.h"

namespace dedado {

std::int32_t stopDriver(const VpiRequest& /*request*/) {
  if (BSIUNRegisterMEX() != 0) err(host::LOG_NOTICE, "DedADO: UNRegisterMex failed");
  return VPI_DONE;
}

}  // namespace dedado
