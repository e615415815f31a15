// The serial line on Windows: the system's communication calls on a synchronous port handle.
// The read time-out lives in the port's own time-out record, so the port keeps it and the module
// keeps nothing.

#include "outside/platform.h"
#include "outside/windows_api.h"
#include "serial/comm_state.h"
#include "serial/line_steps.h"
#include "serial/serial_line.h"

namespace dedado {

namespace {

constexpr DWORD DCB_LENGTH = 28;
// Pins the DCB size that DCBlength is set to, so GetCommState fills exactly the layout this file
// edits.
static_assert(sizeof(DCB) == DCB_LENGTH);
constexpr DWORD QUEUE_SIZE = 1200;  // input and output, bytes

HANDLE handleOf(PortHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// One ReadFile on the synchronous handle. Success with 0 bytes means the read time-out ran out;
// readAll and drainInput both treat that as the end.
bool readOnce(HANDLE port, std::uint8_t* into, std::uint16_t count, std::uint32_t& moved) {
  DWORD read = 0;
  if (!ReadFile(port, into, count, &read, nullptr)) return false;
  moved = read;
  return true;
}

class Win32Line final : public SerialLine {
 public:
  constexpr Win32Line() = default;

  std::int32_t ComOpen(const char* name, const PortSettings& settings, std::uint16_t flags,
                       PortHandle& handle) const override {
    // Share mode 0 opens the port for exclusive use, so a second open of the same port fails while
    // this handle is held.
    const HANDLE port = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) return COM_OPEN_FAILED;
    // Only the exact spelling "NUL" skips the DCB and the time-outs, since the null device has no
    // line to set up.
    if (isBareNulName(name)) {
      handle = reinterpret_cast<PortHandle>(port);
      return COM_DONE;
    }

    DCB dcb{};
    dcb.DCBlength = DCB_LENGTH;
    if (!GetCommState(port, &dcb)) {
      CloseHandle(port);
      return COM_SETTINGS_UNREADABLE;
    }
    // A read waits at most OPEN_READ_TIMEOUT_MS in all; writes have no time-out.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = OPEN_READ_TIMEOUT_MS;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    // The time-outs are set before the line settings so that a refusal of each maps to its own
    // result code.
    if (!SetCommTimeouts(port, &timeouts)) {
      CloseHandle(port);
      return COM_OPEN_FAILED;
    }
    setUpLine(dcb, settings, flags);
    if (!SetCommState(port, &dcb)) {
      CloseHandle(port);
      return COM_SETTINGS_REFUSED;
    }
    (void)SetupComm(port, QUEUE_SIZE, QUEUE_SIZE);
    // The handle is published only after every step has succeeded; each failure above closes the
    // port first.
    handle = reinterpret_cast<PortHandle>(port);
    return COM_DONE;
  }

  std::int32_t ComClose(PortHandle handle) const override {
    return CloseHandle(handleOf(handle)) ? COM_DONE : COM_CALL_FAILED;
  }

  std::int32_t ComSetReadTimeout(PortHandle handle, std::int32_t tensOfMs) const override {
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(handleOf(handle), &timeouts)) return 0;
    const DWORD previous = timeouts.ReadTotalTimeoutConstant;
    // Example: tensOfMs 50 wants 500 ms; if the port held 1000 ms, the time-out is changed and 100
    // is returned.
    const DWORD wanted = readTimeoutMs(tensOfMs);
    if (wanted != previous) {
      timeouts.ReadTotalTimeoutConstant = wanted;
      if (!SetCommTimeouts(handleOf(handle), &timeouts)) return 0;
    }
    // Converts milliseconds to units of 10 ms with truncation: a 1005 ms time-out reads as 100.
    return static_cast<std::int32_t>(previous / 10);
  }

  std::int32_t ComPurge(PortHandle handle) const override {
    const HANDLE port = handleOf(handle);
    DWORD errors = 0;
    COMSTAT status{};
    // ClearCommError clears the line error and also reports the queued input. When it fails, the
    // input count is unknown, so the port is drained anyway.
    if (ClearCommError(port, &errors, &status) && status.cbInQue == 0) return COM_DONE;
    return drainInput([&](std::int32_t tensOfMs) { return ComSetReadTimeout(handle, tensOfMs); },
                      [port](std::uint8_t* into, std::uint16_t count, std::uint32_t& moved) {
                        return readOnce(port, into, count, moved);
                      });
  }

  std::int32_t ComBreak(std::uint32_t milliseconds, PortHandle handle) const override {
    (void)SetCommBreak(handleOf(handle));
    // The break lasts as long as Sleep holds this thread; the results of both break calls are
    // ignored.
    Sleep(milliseconds);
    (void)ClearCommBreak(handleOf(handle));
    return COM_DONE;
  }

  std::int32_t ComWrite(PortHandle handle, const std::uint8_t* bytes, std::uint32_t count,
                        std::uint32_t* written) const override {
    DWORD moved = 0;
    // A failed WriteFile leaves `written` untouched; a partial write is reported through
    // writeOutcome.
    if (!WriteFile(handleOf(handle), bytes, count, &moved, nullptr)) return COM_CALL_FAILED;
    return writeOutcome(count, moved, written);
  }

  std::int32_t ComRead(PortHandle handle, std::uint8_t* buffer, std::uint16_t count,
                       std::uint32_t* got) const override {
    const HANDLE port = handleOf(handle);
    return readAll(buffer, count, got,
                   [port](std::uint8_t* into, std::uint16_t missing, std::uint32_t& moved) {
                     return readOnce(port, into, missing, moved);
                   });
  }
};

// constinit makes the object constant-initialised, so systemLine works even during other static
// initialisation.
constinit const Win32Line SYSTEM_LINE;

}  // namespace

const SerialLine& systemLine() {
  return SYSTEM_LINE;
}

}  // namespace dedado
