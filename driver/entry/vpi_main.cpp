// The module's single export.

#include "entry/command_table.h"
#include "outside/calling_conventions.h"

#if defined(_WIN32)
// Exported by name, undecorated: the linker strips a stdcall suffix (--kill-at).
#define DEDADO_EXPORT __declspec(dllexport)
#else
#define DEDADO_EXPORT __attribute__((visibility("default")))
#endif

extern "C" DEDADO_EXPORT std::int32_t DEDADO_VPI_MAIN_CALL VpiMain(VpiRequest* request) {
  return dedado::dispatchCommand(request);
}
