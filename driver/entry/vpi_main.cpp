// The module's single export.

#include "entry/command_table.h"

extern "C" __attribute__((visibility("default"))) std::int32_t VpiMain(VpiRequest* request) {
  return dedado::dispatchCommand(request);
}
