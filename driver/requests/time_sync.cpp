/*
 * Asks OpenBSI for a time sync; only a result of 1 counts as done, and any other result is logged
 * with its value and rejected.
 */
#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "requests/write_paths.h"

namespace dedado {

std::int32_t forceTimeSync() {
  const std::int32_t result = BSIForceTimeSync();
  if (result == 1) {
    err(host::LOG_NOTICE, "DedADO: Send ForceTimeSync command now !");
    return VPI_DONE;
  }
  err(host::LOG_NOTICE, "DedADO: BSIForceTimeSync failed (%d)", result);
  return VPI_REJECT;
}

}  // namespace dedado
