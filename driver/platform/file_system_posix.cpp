// The file operations on POSIX systems: plain descriptors.

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace dedado::platform {

namespace {
int descriptorOf(FileHandle file) {
  return static_cast<int>(file);
}
}  // namespace

std::uint32_t processId() {
  return static_cast<std::uint32_t>(getpid());
}

FileHandle FileSystem::createNew(const char* name) const {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd < 0 ? NO_FILE : fd;
}

FileHandle FileSystem::openRegular(const char* name, OpenRefusal& refusal) const {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    refusal = errno == ENOENT ? OpenRefusal::MISSING : OpenRefusal::FAILED;
    return NO_FILE;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    refusal = OpenRefusal::NOT_REGULAR;
    return NO_FILE;
  }
  // A regular file never blocks; reads go on as plain blocking reads.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  refusal = OpenRefusal::NONE;
  return fd;
}

bool FileSystem::writeAll(FileHandle file, std::span<const std::uint8_t> bytes) const {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptorOf(file), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

std::ptrdiff_t FileSystem::read(FileHandle file, std::span<std::uint8_t> buffer) const {
  for (;;) {
    const ssize_t got = ::read(descriptorOf(file), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? -1 : static_cast<std::ptrdiff_t>(got);
  }
}

bool FileSystem::flushToDisk(FileHandle file) const {
  return fsync(descriptorOf(file)) == 0;
}

bool FileSystem::close(FileHandle file) const {
  return ::close(descriptorOf(file)) == 0;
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

void FileSystem::remove(const char* name) const {
  ::unlink(name);
}

}  // namespace dedado::platform
