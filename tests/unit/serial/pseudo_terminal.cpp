/*
 * Plays the far end of a pseudo-terminal for the serial tests. The constructor opens a pair, keeps
 * only the master end in far_ and records the device end's path for the driver to open by name.
 * send and receive write and read that master end, with receive polling in 100 ms steps under the
 * 2 s limit. hangUp closes it, and the destructor hangs up too. waitUntilWaiting polls any
 * terminal descriptor's count of unread input until it matches.
 */
#include "pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace dedado::test {

namespace {
constexpr auto WAIT_LIMIT = std::chrono::seconds(2);
}

PseudoTerminal::PseudoTerminal() {
  int device = -1;
  char name[64] = {};
  if (openpty(&far_, &device, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  ::close(device);
  path_ = name;
}

PseudoTerminal::~PseudoTerminal() {
  hangUp();
}

std::string PseudoTerminal::nameUnderDev() const {
  return path_.substr(std::string("/dev/").size());
}

void PseudoTerminal::send(const Bytes& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop resends the rest until every byte is
    // gone.
    const ssize_t n = ::write(far_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) throw std::runtime_error("the far end could not send");
    done += static_cast<std::size_t>(n);
  }
}

Bytes PseudoTerminal::receive(std::size_t count) const {
  Bytes bytes;
  const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{far_, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    std::uint8_t chunk[256];
    // Reads no more than is still missing, so bytes beyond `count` stay queued for the next
    // receive.
    const ssize_t n = ::read(far_, chunk, std::min(sizeof chunk, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

void PseudoTerminal::hangUp() {
  if (far_ >= 0) ::close(far_);
  far_ = -1;
}

bool waitUntilWaiting(int descriptor, int count) {
  const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
  while (std::chrono::steady_clock::now() < deadline) {
    int waiting = -1;
    // TIOCINQ gives the number of received bytes not yet read; a failing ioctl is simply retried
    // until the deadline.
    if (ioctl(descriptor, TIOCINQ, &waiting) == 0 && waiting == count) return true;
    std::this_thread::yield();
  }
  return false;
}

}  // namespace dedado::test
