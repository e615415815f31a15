#include "platform/file_system.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dedado::platform {

std::FILE* FileSystem::open(const char* name, const char* mode) const {
  return std::fopen(name, mode);
}

bool FileSystem::write(std::FILE* file, std::span<const std::uint8_t> bytes) const {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool FileSystem::close(std::FILE* file) const {
  return std::fclose(file) == 0;
}

void FileSystem::remove(const char* name) const {
  std::remove(name);
}

#if defined(_WIN32)

bool FileSystem::flushToDisk(std::FILE* file) const {
  if (std::fflush(file) != 0) return false;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

bool FileSystem::replace(const char* from, const char* to) const {
  // A plain rename does not replace an existing file here.
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

bool FileSystem::flushToDisk(std::FILE* file) const {
  return std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool FileSystem::replace(const char* from, const char* to) const {
  if (std::rename(from, to) != 0) return false;
  // The new name lives in the directory: sync it too, so that the replacement survives a power
  // loss. The rename itself has happened either way, so a directory that cannot be synced (some
  // file systems refuse) does not make the replacement fail.
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    (void)fsync(directory);
    ::close(directory);
  }
  return true;
}

#endif

const FileSystem& systemFiles() {
  static const FileSystem files;
  return files;
}

}  // namespace dedado::platform
