// Loading the module on POSIX systems: dlopen, and its one export through dlsym.

#include <dlfcn.h>

#include "host/module_loader.h"

namespace dedado::tools {

Module::Module(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "dlopen failed";
    return;
  }
  vpiMain_ = reinterpret_cast<VpiMainFunction>(dlsym(handle_, "VpiMain"));
  if (vpiMain_ == nullptr) error_ = "the module exports no VpiMain";
}

Module::~Module() {
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace dedado::tools
