#include "receive/rbe_decoder.h"

#include "outside/host_runtime.h"
#include "requests/bsi_header.h"

namespace dedado {

void decodeRbe(VpiState& state) {
  err(host::LOG_TRACE, "DedADO: RBE message from RTU %d not decoded yet",
      decodeBsiHeader(state.rxHeader).rtuAddress);
}

}  // namespace dedado
