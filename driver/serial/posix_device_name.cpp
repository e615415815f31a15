/*
 * Maps a Windows-style port name to a POSIX device path held in a 32-byte buffer. devicePathFor
 * sorts the name into one of four kinds: null device, COMn, absolute path or bare name. format
 * then writes the path and blanks it when it would not fit, so every failure shows as an empty
 * path.
 */
#include "serial/posix_device_name.h"

#include <cstdio>
#include <cstring>

namespace dedado {

namespace {

constexpr unsigned COM_PORT_COUNT = 256;

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const char* name, const char* lowerText) {
  for (; *name != '\0' && *lowerText != '\0'; ++name, ++lowerText) {
    if (lowerAscii(*name) != *lowerText) return false;
  }
  return *name == *lowerText;
}

// n of a "COMn" name, or 0 when the name is not one.
unsigned comPortNumber(const char* name) {
  // A '0' right after "COM" is refused, so "COM0" and "COM01" are not COM ports; they fall through
  // to /dev/ naming.
  if (std::strlen(name) < 4 || lowerAscii(name[0]) != 'c' || lowerAscii(name[1]) != 'o' ||
      lowerAscii(name[2]) != 'm' || name[3] == '0') {
    return 0;
  }
  unsigned number = 0;
  for (const char* digit = name + 3; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return 0;
    number = number * 10 + static_cast<unsigned>(*digit - '0');
    // The bound is checked after each digit, which stops long digit runs before they overflow:
    // "COM257" gives 0.
    if (number > COM_PORT_COUNT) return 0;
  }
  return number;
}

template <typename... Args>
bool format(DevicePath& device, const char* pattern, Args... args) {
  const int length = std::snprintf(device.path.data(), device.path.size(), pattern, args...);
  // snprintf returns the full length it wanted to write, so a length at or above the buffer size
  // means the path was cut short.
  if (length > 0 && static_cast<std::size_t>(length) < device.path.size()) return true;
  device.path.fill('\0');
  return false;
}

}  // namespace

DevicePath devicePathFor(const char* portName) {
  DevicePath device;
  if (portName == nullptr || portName[0] == '\0') return device;
  if (equalsIgnoringCase(portName, "nul")) {
    device.nullDevice = format(device, "%s", "/dev/null");
  } else if (const unsigned number = comPortNumber(portName); number != 0) {
    // COM ports count from 1 and ttyS devices from 0: "COM1" gives /dev/ttyS0.
    format(device, "/dev/ttyS%u", number - 1);
  } else if (portName[0] == '/') {
    format(device, "%s", portName);
  } else {
    format(device, "/dev/%s", portName);
  }
  return device;
}

}  // namespace dedado
