#pragma once
// The per-instance block that the host allocates with the size VPI_INFO reports. The host never
// reads inside it, so the field order is the driver's own: largest alignment first, so that the
// whole block fits the reported size on 32- and 64-bit targets.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "outside/openbsi.h"
#include "outside/vpi.h"
#include "state/gate_slot.h"

namespace dedado {

inline constexpr std::size_t GATE_TABLE_SIZE = 32768;
inline constexpr std::size_t RTU_TABLE_SIZE = 256;
inline constexpr std::int32_t STATE_SIZE = 395600;

inline constexpr std::uint16_t RTU_FREE = 0xFFFF;
inline constexpr std::uint16_t NO_GATE = 0xFFFF;
inline constexpr std::size_t RTU_NAME_SIZE = 5;

// The longest address text the compiler accepts, and the most gates one block read lists.
inline constexpr std::size_t ADDRESS_TEXT_MAX = 28;
inline constexpr std::size_t BLOCK_MAX_GATES = 35;

struct RtuSlot {
  std::uint16_t rtuAddress;  // RTU_FREE when the slot is free
  char name[RTU_NAME_SIZE];  // first 5 characters of the registered text; NUL-filled if shorter
  std::uint8_t rbeInitSent;
};
static_assert(sizeof(RtuSlot) == 8);

struct VpiState {
  std::intptr_t portHandle;  // the open serial port; 0 when none

  GateSlot gates[GATE_TABLE_SIZE];

  std::int32_t pollPeriod;  // hundredths of a second
  std::uint32_t active;
  std::int32_t rbeCount;
  // The write handshake: NO_GATE, the msgId of the write awaited, or its posted outcome (see
  // state/write_handshake.h).
  std::atomic<std::uint32_t> writePending;

  std::uint16_t portFlags;
  std::uint16_t rbeRate;  // tenths of a second
  RtuSlot rtus[RTU_TABLE_SIZE];
  PortSettings portSettings;

  char portName[12];
  std::uint8_t rxHeader[BSI_HEADER_LENGTH];
  std::uint8_t rxData[RX_DATA_SIZE];

  std::uint8_t driverNo;
  std::uint8_t clientId;
  std::uint8_t netFileVersion;
  std::uint8_t alarmsOn;
  std::uint8_t rbeOn;
  std::uint8_t msdPolling;  // read through atomic_ref: the receive thread tests it per element
  // 1 from the start of an instance's receive thread until it has ended, so that a second
  // VPI_START never runs two receive threads on one block.
  std::atomic<std::uint8_t> receiveRunning;
  // The gate whose write gave up before its answer came (NO_GATE: none): that answer is still
  // owed, and is taken for nothing when it comes (see state/write_handshake.h).
  std::atomic<std::uint16_t> writeOwed;
};

static_assert(sizeof(VpiState) <= static_cast<std::size_t>(STATE_SIZE),
              "the instance block must fit the size reported to the host");
static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
static_assert(std::atomic<std::uint16_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

inline VpiState& stateOf(const VpiRequest& request) {
  return *static_cast<VpiState*>(request.state);
}

}  // namespace dedado
