#include "serial/termios_settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "serial/line_control.h"

namespace dedado {

namespace {

constexpr std::uint32_t VTIME_MAX = 255;
constexpr std::uint32_t MS_PER_VTIME = 100;

// Every termios rate that a 16-bit baud rate can name.
constexpr std::array<std::pair<std::uint16_t, speed_t>, 16> SPEEDS = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
}};

std::optional<speed_t> speedOf(std::uint16_t baudRate) {
  for (const auto& [rate, speed] : SPEEDS) {
    if (rate == baudRate) return speed;
  }
  return std::nullopt;
}

std::optional<tcflag_t> characterSizeOf(std::uint8_t byteSize) {
  switch (byteSize) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    case 8:
      return CS8;
    default:
      return std::nullopt;
  }
}

// CSTOPB gives two stop bits, or one and a half with 5 data bits, as the UART makes them.
std::optional<tcflag_t> stopBitsOf(std::uint8_t stopBits, std::uint8_t byteSize) {
  constexpr std::uint8_t ONE = 0;
  constexpr std::uint8_t ONE_AND_A_HALF = 1;
  constexpr std::uint8_t TWO = 2;
  switch (stopBits) {
    case ONE:
      return tcflag_t{0};
    case ONE_AND_A_HALF:
      if (byteSize == 5) return tcflag_t{CSTOPB};
      return std::nullopt;
    case TWO:
      if (byteSize != 5) return tcflag_t{CSTOPB};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<tcflag_t> parityOf(std::uint8_t parity) {
  switch (parity) {
    case 0:
      return tcflag_t{0};
    case 1:
      return tcflag_t{PARENB | PARODD};
    case 2:
      return tcflag_t{PARENB};
    case 3:
      return tcflag_t{PARENB | CMSPAR | PARODD};
    case 4:
      return tcflag_t{PARENB | CMSPAR};
    default:
      return std::nullopt;
  }
}

}  // namespace

LineSetup lineSetupFor(const termios& current, const PortSettings& settings,
                       std::uint16_t portFlags) {
  LineSetup setup;
  const auto speed = speedOf(settings.baudRate);
  const auto characterSize = characterSizeOf(settings.byteSize);
  const auto stopBits = stopBitsOf(settings.stopBits, settings.byteSize);
  const auto parity = parityOf(settings.parity);
  if (!speed || !characterSize || !stopBits || !parity) return setup;

  termios line = current;
  // No input processing at all: no break or parity handling (INPCK, IGNPAR and PARMRK off, so a
  // byte with a parity error arrives as it was received), no stripping or translation, no
  // XON/XOFF.
  line.c_iflag = 0;
  line.c_oflag &= ~tcflag_t{OPOST};
  line.c_lflag &= ~tcflag_t{ECHO | ECHONL | ICANON | ISIG | IEXTEN};
  line.c_cflag &= ~tcflag_t{CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS};
  line.c_cflag |= tcflag_t{CREAD | CLOCAL} | *characterSize | *stopBits | *parity;
  if (cfsetispeed(&line, *speed) != 0 || cfsetospeed(&line, *speed) != 0) return setup;

  setup.accepted = true;
  setup.settings = line;
  setup.raiseDtr = dtrControl(portFlags) != LineControl::Disabled;
  setup.raiseRts = rtsControl(portFlags) != LineControl::Disabled;
  return setup;
}

cc_t readTimeoutTenths(std::uint32_t milliseconds) {
  const std::uint32_t tenths = milliseconds / MS_PER_VTIME + (milliseconds % MS_PER_VTIME != 0);
  return static_cast<cc_t>(std::min(tenths, VTIME_MAX));
}

}  // namespace dedado
