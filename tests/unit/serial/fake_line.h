#pragma once
// A serial line played by the test: every call is recorded, and each operation answers what the
// test set up (by default: done, whole transfers, a new handle for every open).

#include <cstdint>
#include <string>
#include <vector>

#include "serial/serial_line.h"

namespace dedado::test {

class FakeLine final : public SerialLine {
 public:
  struct Open {
    std::string name;
    PortSettings settings;
    std::uint16_t flags;
  };

  // Results to answer; an open that answers COM_DONE hands out nextHandle and counts it up.
  std::int32_t openResult = COM_DONE;
  PortHandle nextHandle = 40;
  std::int32_t closeResult = COM_DONE;
  std::int32_t previousTimeout = 100;
  std::int32_t writeResult = COM_DONE;
  std::uint32_t writeCount = UINT32_MAX;  // bytes the write reports; UINT32_MAX: all of them
  std::int32_t readResult = COM_DONE;
  std::uint32_t readCount = UINT32_MAX;  // bytes the read reports; UINT32_MAX: all of them

  // What the driver called, in order: "open", "close 40", "timeout 40 25", "purge 40" ...
  mutable std::vector<std::string> calls;
  mutable std::vector<Open> opens;

  std::int32_t ComOpen(const char* name, const PortSettings& settings, std::uint16_t flags,
                       PortHandle& handle) const override {
    calls.push_back("open");
    opens.push_back({name, settings, flags});
    if (openResult == COM_DONE) handle = handed_++ + nextHandle;
    return openResult;
  }
  std::int32_t ComClose(PortHandle handle) const override {
    calls.push_back("close " + std::to_string(handle));
    return closeResult;
  }
  std::int32_t ComSetReadTimeout(PortHandle handle, std::int32_t tensOfMs) const override {
    calls.push_back("timeout " + std::to_string(handle) + " " + std::to_string(tensOfMs));
    return previousTimeout;
  }
  std::int32_t ComPurge(PortHandle handle) const override {
    calls.push_back("purge " + std::to_string(handle));
    return COM_DONE;
  }
  std::int32_t ComBreak(std::uint32_t milliseconds, PortHandle handle) const override {
    calls.push_back("break " + std::to_string(handle) + " " + std::to_string(milliseconds));
    return COM_DONE;
  }
  std::int32_t ComWrite(PortHandle handle, const std::uint8_t* /*bytes*/, std::uint32_t count,
                        std::uint32_t* written) const override {
    calls.push_back("write " + std::to_string(handle) + " " + std::to_string(count));
    if (writeResult != COM_CALL_FAILED && written != nullptr) {
      *written = writeCount == UINT32_MAX ? count : writeCount;
    }
    return writeResult;
  }
  std::int32_t ComRead(PortHandle handle, std::uint8_t* /*buffer*/, std::uint16_t count,
                       std::uint32_t* got) const override {
    calls.push_back("read " + std::to_string(handle) + " " + std::to_string(count));
    if (got != nullptr) *got = readCount == UINT32_MAX ? count : readCount;
    return readResult;
  }

 private:
  mutable PortHandle handed_ = 0;
};

}  // namespace dedado::test
