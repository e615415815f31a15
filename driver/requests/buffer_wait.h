#pragma once
// Waiting for OpenBSI's return-message buffers before and after a bulk request, bounded so that a
// queue that never drains cannot hold the host's thread for ever.

#include <cstdint>

namespace dedado {

inline constexpr int BUFFER_WAIT_PAUSES = 102;
inline constexpr std::uint32_t BUFFER_WAIT_PAUSE_MS = 1000;
inline constexpr std::int32_t BLOCK_READ_PENDING_LIMIT = 50;

enum class BufferWait : std::uint8_t {
  BeforeBlockRead,  // until fewer than 50 messages are pending
  BeforePoll,       // until none is pending
  AfterPoll,        // until none is pending
};

// The count of messages waiting in OpenBSI's buffers.
std::int32_t pendingMessages();

// While the buffers are busy, pause 1 s and log the count read; after the 102nd pause, go on
// without a line.
void waitForBuffers(BufferWait wait);

}  // namespace dedado
