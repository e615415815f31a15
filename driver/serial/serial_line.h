#pragma once
// The serial line: open with line set-up, close, read time-out, discarding pending input, break,
// write, read and pause, on a bare port handle. The system's line is the platform's own (termios
// here, the Win32 communication calls on Windows; the build picks the file); tests hand the port
// commands a line of their own.

#include <cstdint>
#include <cstring>

#include "outside/vpi.h"

namespace dedado {

// The platform's handle of an open port, as the instance block keeps it; 0 is no port.
using PortHandle = std::intptr_t;
inline constexpr PortHandle NO_PORT = 0;

// Results of the line operations.
inline constexpr std::int32_t COM_DONE = 0;
inline constexpr std::int32_t COM_OPEN_FAILED = 1;  // ComOpen: the open, or its time-outs, refused
inline constexpr std::int32_t COM_PURGE_READ_FAILED = 1;    // ComPurge: its last read failed
inline constexpr std::int32_t COM_SHORT = 2;                // fewer bytes moved than asked
inline constexpr std::int32_t COM_SETTINGS_UNREADABLE = 4;  // ComOpen
inline constexpr std::int32_t COM_SETTINGS_REFUSED = 5;     // ComOpen
inline constexpr std::int32_t COM_CALL_FAILED = 7;          // the platform's call failed

// The name that opens the null device with no line set-up at all; only this exact spelling.
inline bool isBareNulName(const char* name) {
  return std::strcmp(name, "NUL") == 0;
}

// A line holds no state of its own: the system's is a constant object (nothing to construct or
// destroy at run time), and tests hand the commands lines of their own.
class SerialLine {
 public:
  // Opens the port `name` for reading and writing, unshared, and sets it up: read time-out
  // 1000 ms, no write time-out, the line settings and the DTR and RTS lines from `flags`. Sets
  // `handle` only on COM_DONE; on any other result no port is left open.
  virtual std::int32_t ComOpen(const char* name, const PortSettings& settings, std::uint16_t flags,
                               PortHandle& handle) const = 0;
  // COM_DONE, or COM_CALL_FAILED when the handle was not closed.
  virtual std::int32_t ComClose(PortHandle handle) const = 0;
  // Sets the read time-out to `tensOfMs` x 10 ms and answers the previous one in units of 10 ms
  // (truncated), or 0 when the time-outs cannot be read or set.
  virtual std::int32_t ComSetReadTimeout(PortHandle handle, std::int32_t tensOfMs) const = 0;
  // Clears the line's error state and, when that fails or input waits, reads and drops input
  // until the line is quiet. COM_DONE, or COM_PURGE_READ_FAILED when the last read failed.
  virtual std::int32_t ComPurge(PortHandle handle) const = 0;
  // Holds the line in break for `milliseconds`. Always COM_DONE.
  virtual std::int32_t ComBreak(std::uint32_t milliseconds, PortHandle handle) const = 0;
  // One write of `count` bytes: COM_DONE when all were taken, COM_SHORT when fewer (`written`
  // holds how many), COM_CALL_FAILED when the write failed (`written` untouched).
  virtual std::int32_t ComWrite(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                                std::uint32_t* written) const = 0;
  // Reads until `count` bytes are in `buffer`: COM_DONE, or COM_CALL_FAILED when a read failed or
  // the read time-out ran out first; `got` holds the bytes that did arrive either way.
  virtual std::int32_t ComRead(PortHandle handle, std::uint8_t* buffer, std::uint16_t count,
                               std::uint32_t* got) const = 0;

  // A pause through the platform's Sleep. Always COM_DONE.
  static std::int32_t ComSleep(std::uint32_t milliseconds);

 protected:
  constexpr SerialLine() = default;
  SerialLine(const SerialLine&) = default;
  SerialLine& operator=(const SerialLine&) = default;
  ~SerialLine() = default;
};

// The platform's own serial line. It keeps no state: what a port needs lives with the port.
const SerialLine& systemLine();

}  // namespace dedado
