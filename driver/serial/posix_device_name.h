#pragma once
// The device a port name stands for on a POSIX system. Hosts name ports as Windows does, so the
// Windows names keep their meaning: "COM1" is the first serial port and "NUL" the null device.

#include <array>

namespace dedado {

struct DevicePath {
  std::array<char, 32> path{};  // NUL-terminated; empty when the name stands for no device
  bool nullDevice = false;      // the null device, which may be opened any number of times

  bool valid() const { return path[0] != '\0'; }
};

// "NUL" in any letter case: /dev/null. "COMn" in any letter case, n from 1 to 256 written
// without leading zeros: /dev/ttyS(n-1). A name that begins with '/': the name itself. Any other
// name: the name under /dev/ ("ttyUSB0" is /dev/ttyUSB0, "pts/3" is /dev/pts/3). An empty name,
// or one too long for the path, stands for no device.
DevicePath devicePathFor(const char* portName);

}  // namespace dedado
