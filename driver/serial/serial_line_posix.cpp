// The serial line on a POSIX system: a terminal device driven through termios.
//
// The port handle is the device's descriptor, always 3 or above, so that it never reads as "no
// port" (0) even when the host runs without standard input. The read time-out lives in the
// device's own settings (VMIN 0, VTIME in tenths of a second), so the port keeps it and the
// module keeps nothing.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "outside/platform.h"
#include "serial/line_steps.h"
#include "serial/posix_device_name.h"
#include "serial/serial_line.h"
#include "serial/termios_settings.h"

namespace dedado {

namespace {

constexpr int LOWEST_PORT_DESCRIPTOR = 3;

int descriptorOf(PortHandle handle) {
  return static_cast<int>(handle);
}

// Read and write, never as the process's controlling terminal, and without waiting for a
// carrier: the open itself must not block. Reads and writes afterwards do block.
int openDevice(const char* path) {
  int descriptor = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return -1;
  if (descriptor < LOWEST_PORT_DESCRIPTOR) {
    const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, LOWEST_PORT_DESCRIPTOR);
    ::close(descriptor);
    if (moved < 0) return -1;
    descriptor = moved;
  }
  const int status = fcntl(descriptor, F_GETFL);
  if (status < 0 || fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// No sharing: the advisory lock keeps out every other instance of this driver, root included;
// TIOCEXCL keeps out every other opener except root. A device that is not a terminal refuses
// TIOCEXCL, and then fails when its line settings are read.
bool holdExclusively(int descriptor) {
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) return false;
  (void)ioctl(descriptor, TIOCEXCL);
  return true;
}

// Gives up the device: the terminal is opened to others again (a pseudo-terminal keeps its
// exclusive mark for as long as its other end is open), and the lock goes with the descriptor.
int closeDevice(int descriptor) {
  (void)ioctl(descriptor, TIOCNXCL);
  return ::close(descriptor);
}

void driveModemLine(int descriptor, int line, bool raise) {
  // A device without modem lines (a pseudo-terminal) refuses this; the line is set up anyway.
  (void)ioctl(descriptor, raise ? TIOCMBIS : TIOCMBIC, &line);
}

bool readOnce(int descriptor, std::uint8_t* into, std::uint16_t count, std::uint32_t& moved) {
  ssize_t result = 0;
  do {
    result = ::read(descriptor, into, count);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return false;
  moved = static_cast<std::uint32_t>(result);
  return true;
}

class PosixLine final : public SerialLine {
 public:
  constexpr PosixLine() = default;

  std::int32_t ComOpen(const char* name, const PortSettings& settings, std::uint16_t flags,
                       PortHandle& handle) const override {
    const DevicePath device = devicePathFor(name);
    if (!device.valid()) return COM_OPEN_FAILED;
    const int descriptor = openDevice(device.path.data());
    if (descriptor < 0) return COM_OPEN_FAILED;
    if (!device.nullDevice && !holdExclusively(descriptor)) {
      ::close(descriptor);
      return COM_OPEN_FAILED;
    }
    if (isBareNulName(name)) {
      handle = descriptor;
      return COM_DONE;
    }

    termios line{};
    if (tcgetattr(descriptor, &line) != 0) {
      closeDevice(descriptor);
      return COM_SETTINGS_UNREADABLE;
    }
    // The time-outs first, on their own, as a port whose time-outs are refused fails apart from
    // one whose line settings are refused.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = readTimeoutTenths(OPEN_READ_TIMEOUT_MS);
    if (tcsetattr(descriptor, TCSANOW, &line) != 0) {
      closeDevice(descriptor);
      return COM_OPEN_FAILED;
    }
    const LineSetup setup = lineSetupFor(line, settings, flags);
    if (!setup.accepted || tcsetattr(descriptor, TCSANOW, &setup.settings) != 0) {
      closeDevice(descriptor);
      return COM_SETTINGS_REFUSED;
    }
    driveModemLine(descriptor, TIOCM_DTR, setup.raiseDtr);
    driveModemLine(descriptor, TIOCM_RTS, setup.raiseRts);
    // The terminal's queues have the sizes its driver gives them: there is nothing to set.
    handle = descriptor;
    return COM_DONE;
  }

  std::int32_t ComClose(PortHandle handle) const override {
    // Linux releases the descriptor even when close reports an error, except for a descriptor
    // that was not open: only then is the port still there to close.
    if (closeDevice(descriptorOf(handle)) != 0 && errno == EBADF) return COM_CALL_FAILED;
    return COM_DONE;
  }

  std::int32_t ComSetReadTimeout(PortHandle handle, std::int32_t tensOfMs) const override {
    const int descriptor = descriptorOf(handle);
    termios line{};
    if (tcgetattr(descriptor, &line) != 0) return 0;
    const cc_t previous = line.c_cc[VTIME];
    const cc_t wanted = readTimeoutTenths(readTimeoutMs(tensOfMs));
    if (wanted != previous) {
      line.c_cc[VMIN] = 0;
      line.c_cc[VTIME] = wanted;
      if (tcsetattr(descriptor, TCSANOW, &line) != 0) return 0;
    }
    return std::int32_t{previous} * 10;  // tenths of a second in units of 10 ms
  }

  std::int32_t ComPurge(PortHandle handle) const override {
    // A terminal reports line errors with the bytes or not at all: there is no error state to
    // clear, only the count of bytes waiting.
    const int descriptor = descriptorOf(handle);
    int waiting = 0;
    if (ioctl(descriptor, TIOCINQ, &waiting) == 0 && waiting == 0) return COM_DONE;
    return drainInput([&](std::int32_t tensOfMs) { return ComSetReadTimeout(handle, tensOfMs); },
                      [descriptor](std::uint8_t* into, std::uint16_t count, std::uint32_t& moved) {
                        return readOnce(descriptor, into, count, moved);
                      });
  }

  std::int32_t ComBreak(std::uint32_t milliseconds, PortHandle handle) const override {
    // tcsendbreak would choose the duration itself on Linux.
    const int descriptor = descriptorOf(handle);
    (void)ioctl(descriptor, TIOCSBRK);
    Sleep(milliseconds);
    (void)ioctl(descriptor, TIOCCBRK);
    return COM_DONE;
  }

  std::int32_t ComWrite(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                        std::uint32_t* written) const override {
    ssize_t result = 0;
    do {
      result = ::write(descriptorOf(handle), bytes, count);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return COM_CALL_FAILED;
    return writeOutcome(count, static_cast<std::uint32_t>(result), written);
  }

  std::int32_t ComRead(PortHandle handle, std::uint8_t* buffer, std::uint16_t count,
                       std::uint32_t* got) const override {
    const int descriptor = descriptorOf(handle);
    return readAll(buffer, count, got,
                   [descriptor](std::uint8_t* into, std::uint16_t missing, std::uint32_t& moved) {
                     return readOnce(descriptor, into, missing, moved);
                   });
  }
};

constinit const PosixLine SYSTEM_LINE;

}  // namespace

const SerialLine& systemLine() {
  return SYSTEM_LINE;
}

}  // namespace dedado
