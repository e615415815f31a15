// Loading the module on Windows: LoadLibraryA, its Sleep and PeekMessageA led to the platform
// stand-in, and its one export through GetProcAddress.

#include <string>

#include "host/module_loader.h"
#include "outside/windows_api.h"
#include "platform/import_redirect.h"

namespace dedado::tools {

namespace {
std::string lastErrorText(const std::string& path) {
  return "LoadLibraryA(\"" + path + "\") failed with error " + std::to_string(GetLastError());
}
}  // namespace

Module::Module(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    error_ = lastErrorText(path);
    return;
  }
  handle_ = module;
  // The module pauses and drains window messages through the system's Sleep and PeekMessageA;
  // this host runs it on the simulated clock, so those import entries lead to the stand-in. A
  // module whose entries cannot be found would pause in real time unseen: it is refused.
  const auto redirected = standin::windows::redirectPlatformCalls(module);
  if (redirected.sleep == 0 || redirected.peek == 0) {
    error_ = "the module imports no Sleep from KERNEL32.dll or no PeekMessageA from USER32.dll";
    return;
  }
  vpiMain_ =
      reinterpret_cast<VpiMainFunction>(reinterpret_cast<void*>(GetProcAddress(module, "VpiMain")));
  if (vpiMain_ == nullptr) error_ = "the module exports no VpiMain";
}

Module::~Module() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

}  // namespace dedado::tools
