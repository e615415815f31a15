/*
 * Answers the host's information request with fixed data: the driver code, title, banner and state
 * size go into the caller's DriverInfo record, which must not be null. The title and banner are
 * static arrays, so the pointers stay valid for as long as the module is loaded. The banner's size
 * is checked at compile time: a leading line feed and six 63-character lines, each with its line
 * feed, make 1 + 6 × 64 = 385 bytes, so an edited line must keep its width.
 */
#include "entry/driver_info.h"

#include "state/vpi_state.h"

namespace dedado {

const char DRIVER_TITLE[] = "Bristol Babcock, DPC 3330/5";

// A single-line box in code page 437: six lines of 63 characters after a leading line feed.
// clang-format off
const char DRIVER_BANNER[] =
    "\n"
    "\xDA" "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4" "\xBF\n"
    "\xB3 " "\xDB\xDB\xDB\xDB\xDB" "\xB2\xB2\xB2\xB2\xB2\xB2" "\xB1\xB1\xB1\xB1\xB1\xB1"
    "\xB0\xB0\xB0\xB0\xB0\xB0" " V P I B B K "
    "\xB0\xB0\xB0\xB0\xB0\xB0" "\xB1\xB1\xB1\xB1\xB1\xB1" "\xB2\xB2\xB2\xB2\xB2\xB2"
    "\xDB\xDB\xDB\xDB\xDB" " \xB3\n"
    "\xB3" "    Bristol Babcock Communication Layer, Driver installed.   " "\xB3\n"
    "\xB3" "        Bristol Babcock DPC33xx family, NetWork 3000         " "\xB3\n"
    "\xB3" "       (c) 2026, the dedado developers - Version 7.00        " "\xB3\n"
    "\xC0" "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4" "\xD9\n";
// clang-format on
static_assert(sizeof(DRIVER_BANNER) == BANNER_LENGTH + 1);

std::int32_t fillDriverInfo(const VpiRequest& request) {
  auto* info = static_cast<DriverInfo*>(request.data);
  if (info == nullptr) return VPI_REJECT;
  info->driverCode = DRIVER_CODE;
  info->title = DRIVER_TITLE;
  info->banner = DRIVER_BANNER;
  info->stateSize = STATE_SIZE;
  info->infoFlag1 = 1;
  info->infoFlag2 = 1;
  return VPI_DONE;
}

}  // namespace dedado
