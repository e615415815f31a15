#include "platform/file_system.h"

namespace dedado::platform {

namespace {

// The system's files: the interface's own implementation, without state. Its calls are made in
// file_system_posix.cpp or file_system_win32.cpp, whichever the build chose.
class SystemFiles final : public FileSystem {
 public:
  constexpr SystemFiles() = default;
};

constinit const SystemFiles SYSTEM_FILES;

}  // namespace

const FileSystem& systemFiles() {
  return SYSTEM_FILES;
}

}  // namespace dedado::platform
