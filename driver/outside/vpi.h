#pragma once
// The host's side of the module boundary: the request record that VpiMain receives, the data
// record of each command, the command numbers and the result codes. These are C structs in the
// host's field order with natural alignment and real pointers; on a 32-bit target their offsets
// are the host's documented byte offsets (tests/layout checks each one with -m32).

#include <cstdint>

namespace dedado {

// Command numbers (VpiRequest.command).
inline constexpr std::int32_t VPI_START = 1;
inline constexpr std::int32_t VPI_ADDRESS = 3;
inline constexpr std::int32_t VPI_READ = 5;
inline constexpr std::int32_t VPI_WRITE = 7;
inline constexpr std::int32_t VPI_STOP = 11;
inline constexpr std::int32_t VPI_PORT_CLOSE = 12;
inline constexpr std::int32_t VPI_PORT_OPEN = 13;
inline constexpr std::int32_t VPI_INFO = 14;
inline constexpr std::int32_t VPI_PORT_SETUP = 15;
inline constexpr std::int32_t COMMAND_SLOTS = 16;

// Result codes of every handler.
inline constexpr std::int32_t VPI_DONE = 0;
inline constexpr std::int32_t VPI_REJECT = 1;
inline constexpr std::int32_t VPI_COMM_FAIL = 2;

// Address kinds (AddressData.kind, GateIoData.kind).
inline constexpr std::int32_t KIND_SIGNAL = 0;
inline constexpr std::int32_t KIND_BLOCK = 1;
inline constexpr std::int32_t KIND_BIT_M = 2;
inline constexpr std::int32_t KIND_BIT_A = 3;
inline constexpr std::int32_t KIND_BIT_C = 4;
inline constexpr std::int32_t KIND_BIT_Q = 5;
inline constexpr std::int32_t KIND_TIMESYNC = 6;
inline constexpr std::int32_t KIND_POLL = 7;

constexpr bool isBitKind(std::int32_t kind) {
  return kind >= KIND_BIT_M && kind <= KIND_BIT_Q;
}

// Host gate types.
inline constexpr std::int32_t GATE_ANALOG = 3;
inline constexpr std::int32_t GATE_LOGICAL = 6;

}  // namespace dedado

extern "C" {

struct VpiRequest {
  void* state;            // the instance block (VpiState)
  std::int32_t command;   // 0 to 15
  std::int32_t driverNo;  // read by start-up only
  std::int32_t reserved;  // not read
  void* data;             // the command's data record
};

struct DriverInfo {
  std::int32_t driverCode;  // 70
  const char* title;
  const char* banner;
  std::int32_t stateSize;
  std::int32_t infoFlag1;
  std::uint8_t hostOwned[8];  // never written by the driver
  std::int32_t infoFlag2;
};

struct StartData {
  std::uint8_t notRead[12];
  std::uint32_t active;
  std::int32_t pollPeriod;  // hundredths of a second
};

struct AddressData {
  const char* address;    // in: the address text as typed
  std::uint16_t gateId;   // in
  std::int32_t gateType;  // in
  std::uint8_t unused[4];
  std::int32_t rtuAddress;  // out
  std::int32_t kind;        // out
  std::int32_t key;         // out (left as passed for KIND_POLL and KIND_TIMESYNC)
  std::int32_t aux;         // out: 255
  std::int32_t valueBits;   // out: 16, or 32 for a plain analog gate
};

struct GateIoData {
  const char* address;  // the address text as typed
  std::uint8_t unused1[4];
  std::int32_t rtuAddress;
  std::int32_t kind;
  std::int32_t key;
  std::uint8_t unused2[8];
  std::int32_t gateType;
  std::uint8_t unused3[8];
  std::uint8_t* value;  // the 4-byte value cell
};

struct PortSettings {
  std::uint16_t baudRate;
  std::uint8_t byteSize;
  std::uint8_t carried1;
  std::uint8_t stopBits;
  std::uint8_t carried2;
  std::uint8_t parity;
  std::uint8_t carried3;
};

struct PortData {
  char portName[12];
  std::int32_t pollPeriod;
  PortSettings portSettings;
};

}  // extern "C"
