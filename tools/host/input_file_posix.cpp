#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/input_file.h"

namespace dedado::tools {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<InputFile> readInputStart(const std::string& path, std::size_t most,
                                        std::string& error) {
  // O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise. What was opened is then
  // asked what it is, so that nothing is read from anything but a regular file.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd() < 0) {
    const int why = errno;
    if (why == ENOENT || why == ENOTDIR) {
      error = path + ": no such file";
    } else if (why == EISDIR) {
      error = path + ": a directory, not a regular file";
    } else {
      error = path + ": cannot be opened: " + std::strerror(why);
    }
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(file.fd(), &status) != 0) {
    error = path + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    error = path + ": a directory, not a regular file";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    error = path + ": a FIFO or a device, not a regular file (only a regular file is read)";
    return std::nullopt;
  }
  InputFile start;
  start.size = static_cast<std::uintmax_t>(status.st_size);
  const std::uintmax_t wanted =
      std::min<std::uintmax_t>(most, std::min<std::uintmax_t>(start.size + 1, INPUT_FILE_CAP + 1));
  start.bytes.resize(static_cast<std::size_t>(wanted));
  std::size_t got = 0;
  while (got < start.bytes.size()) {
    const ssize_t count = ::read(file.fd(), start.bytes.data() + got, start.bytes.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = path + ": cannot be read: " + std::strerror(errno);
      return std::nullopt;
    }
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  start.bytes.resize(got);
  // A file that grew while it was read is as large as what was read of it.
  start.size = std::max<std::uintmax_t>(start.size, got);
  if (start.bytes.size() > most) start.bytes.resize(most);
  return start;
}

}  // namespace dedado::tools
