// The stack size the driver asks of the C runtime's thread start, watched where the request is
// made: while a watch lives, the program's import entry for _beginthreadex leads to a recorder.

#include <atomic>
#include <cstdint>

#include "outside/windows_api.h"
#include "platform/import_redirect.h"
#include "receive_stack_watch.h"

namespace dedado::test {
namespace {
using ThreadStart = std::uintptr_t(__cdecl*)(void*, unsigned, unsigned(__stdcall*)(void*), void*,
                                             unsigned, unsigned*);
std::atomic<ThreadStart> systemThreadStart{nullptr};
std::atomic<unsigned> requestedStack{0};

std::uintptr_t __cdecl recordingThreadStart(void* security, unsigned stack,
                                            unsigned(__stdcall* entry)(void*), void* argument,
                                            unsigned flags, unsigned* id) {
  requestedStack = stack;
  return systemThreadStart.load()(security, stack, entry, argument, flags, id);
}
}  // namespace

ReceiveStackWatch::ReceiveStackWatch() {
  requestedStack = 0;
  systemThreadStart = reinterpret_cast<ThreadStart>(
      standin::windows::redirectImport(GetModuleHandleA(nullptr), "msvcrt.dll", "_beginthreadex",
                                       reinterpret_cast<void*>(&recordingThreadStart)));
}

ReceiveStackWatch::~ReceiveStackWatch() {
  if (systemThreadStart.load() != nullptr) {
    standin::windows::redirectImport(GetModuleHandleA(nullptr), "msvcrt.dll", "_beginthreadex",
                                     reinterpret_cast<void*>(systemThreadStart.load()));
  }
}

bool ReceiveStackWatch::watching() const {
  return systemThreadStart.load() != nullptr;
}

std::string ReceiveStackWatch::why() const {
  return watching() ? std::string() : "the program imports no _beginthreadex from msvcrt.dll";
}

std::size_t ReceiveStackWatch::size() const {
  return requestedStack;
}

}  // namespace dedado::test
