// The file operations on Windows: the system's own file calls, without the C runtime's streams.

#include "outside/windows_api.h"
#include "platform/file_system.h"

namespace dedado::platform {

namespace {
HANDLE handleOf(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}
FileHandle fileOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? NO_FILE : reinterpret_cast<FileHandle>(handle);
}
}  // namespace

std::uint32_t processId() {
  return GetCurrentProcessId();
}

FileHandle FileSystem::createNew(const char* name) const {
  // CREATE_NEW fails on any existing name, a link included.
  return fileOf(
      CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle FileSystem::openRegular(const char* name, OpenRefusal& refusal) const {
  HANDLE handle = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A directory cannot be opened as a file at all: say what it is, as elsewhere.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      refusal = OpenRefusal::NOT_REGULAR;
    } else {
      refusal = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                    ? OpenRefusal::MISSING
                    : OpenRefusal::FAILED;
    }
    return NO_FILE;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    refusal = OpenRefusal::NOT_REGULAR;
    return NO_FILE;
  }
  refusal = OpenRefusal::NONE;
  return fileOf(handle);
}

bool FileSystem::writeAll(FileHandle file, std::span<const std::uint8_t> bytes) const {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(bytes.size() > 0x10000000 ? 0x10000000 : bytes.size());
    if (WriteFile(handleOf(file), bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return true;
}

std::ptrdiff_t FileSystem::read(FileHandle file, std::span<std::uint8_t> buffer) const {
  DWORD got = 0;
  if (ReadFile(handleOf(file), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) ==
      0) {
    return -1;
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool FileSystem::flushToDisk(FileHandle file) const {
  return FlushFileBuffers(handleOf(file)) != 0;
}

bool FileSystem::close(FileHandle file) const {
  return CloseHandle(handleOf(file)) != 0;
}

namespace {
// Another process that holds the file being replaced (another instance's load, a virus scanner,
// an indexer) makes the system refuse the replacement while it has the file open; such a holder
// lets go within moments. A refusal of that kind is tried again REPLACE_RETRIES times,
// REPLACE_RETRY_PAUSE_MS apart (50 ms in all, through the system's Sleep), before the save gives
// up.
constexpr int REPLACE_RETRIES = 5;
constexpr DWORD REPLACE_RETRY_PAUSE_MS = 10;

bool refusedForNow(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}
}  // namespace

bool FileSystem::replace(const char* from, const char* to) const {
  // A plain rename does not replace an existing file here.
  for (int retry = 0;; ++retry) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return true;
    if (retry == REPLACE_RETRIES || !refusedForNow(GetLastError())) return false;
    Sleep(REPLACE_RETRY_PAUSE_MS);
  }
}

void FileSystem::remove(const char* name) const {
  DeleteFileA(name);
}

}  // namespace dedado::platform
