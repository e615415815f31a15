#pragma once
// Loads the driver module the way a host does: dlopen (LoadLibraryA on Windows), then the single
// export VpiMain. On Windows the module's Sleep and PeekMessageA are then led to the platform
// stand-in, as every host of this project runs the module against the stand-ins.

#include <cstdint>
#include <string>

#include "outside/calling_conventions.h"
#include "outside/vpi.h"

namespace dedado::tools {

using VpiMainFunction = std::int32_t(DEDADO_VPI_MAIN_CALL*)(VpiRequest*);

class Module {
 public:
  // Loads the module at `path`; `error()` says why when `loaded()` is false.
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  [[nodiscard]] bool loaded() const { return vpiMain_ != nullptr; }
  [[nodiscard]] const std::string& error() const { return error_; }
  std::int32_t call(VpiRequest& request) const { return vpiMain_(&request); }

 private:
  void* handle_ = nullptr;
  VpiMainFunction vpiMain_ = nullptr;
  std::string error_;
};

}  // namespace dedado::tools
