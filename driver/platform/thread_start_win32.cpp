#include <process.h>

#include <cstdint>

#include "outside/windows_api.h"
#include "platform/thread_start.h"

// The linker's name for the base of the image this code is linked into: the module's handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace dedado::platform {

namespace {
HMODULE ownModule() {
  return reinterpret_cast<HMODULE>(&__ImageBase);
}
}  // namespace

bool startNativeThread(NativeThreadEntry entry, void* argument, std::size_t stackSize) {
  // The thread's own reference to the module, taken before the thread exists, so that no unload
  // by the host can come between its start and its end; endOwnThread gives it back.
  HMODULE reference = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCSTR>(ownModule()), &reference) == 0) {
    return false;
  }
  // The CRT's thread start, not CreateThread: it sets up the C runtime's per-thread data that
  // the receive thread's formatting and time calls use (msvcrt.dll frees it at any thread's end).
  // Its handle is the module's to close, and the module keeps none: closing it now leaves the
  // thread running. 0, unlike _beginthread's -1, is its one failure value.
  const std::uintptr_t handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stackSize), entry, argument, 0, nullptr);
  if (handle == 0) {
    FreeLibrary(reference);
    return false;
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return true;
}

// Gives back the reference startNativeThread took and ends the thread in one call: the system
// unmaps the module (when the host has let it go) only once no code of it is left to run.
ThreadResult endOwnThread() {
  FreeLibraryAndExitThread(ownModule(), 0);
}

}  // namespace dedado::platform
