/*
 * Polls OpenBSI's buffer statistics and sleeps in 1 s steps while the pending count is too high
 * for the kind of wait, giving up after a bounded number of pauses.
 */
#include "requests/buffer_wait.h"

#include <array>

#include "outside/host_runtime.h"
#include "outside/openbsi.h"
#include "outside/platform.h"
#include "wire/cursor.h"

namespace dedado {

namespace {

bool busy(BufferWait wait, std::int32_t pending) {
  // A block read goes ahead with up to 49 pending messages; both poll waits need an empty queue.
  return wait == BufferWait::BeforeBlockRead ? pending >= BLOCK_READ_PENDING_LIMIT : pending != 0;
}

void logWaiting(BufferWait wait, std::int32_t pending) {
  switch (wait) {
    case BufferWait::BeforeBlockRead:
      err(host::LOG_TRACE, "DedADO: Waiting before Block of MSD's(pkt=%d)", pending);
      break;
    case BufferWait::BeforePoll:
      err(host::LOG_NOTICE, "DedADO: Waiting before request MSD's (pkt=%d)", pending);
      break;
    case BufferWait::AfterPoll:
      err(host::LOG_NOTICE, "DedADO: Waiting after request MSD's (pkt=%d)", pending);
      break;
  }
}

}  // namespace

std::int32_t pendingMessages() {
  std::array<std::uint8_t, bsi::BUFF_STATS_SIZE> stats{};
  // The stats block carries its own size in its length field before BSIGetBuffStats fills it.
  wire::storeU16(&stats[bsi::BUFF_STATS_LENGTH_OFFSET], bsi::BUFF_STATS_SIZE);
  BSIGetBuffStats(stats.data());
  // Read as signed 16 bits: a raw 0xFFFF gives -1, which is busy for a poll wait but not for a
  // block read.
  return static_cast<std::int16_t>(wire::loadU16(&stats[bsi::BUFF_STATS_PENDING_OFFSET]));
}

void waitForBuffers(BufferWait wait) {
  std::int32_t pending = pendingMessages();
  for (int pauses = 1; busy(wait, pending); ++pauses) {
    Sleep(BUFFER_WAIT_PAUSE_MS);
    // The 102nd pause returns without logging or reading again. Each line reports the count that
    // caused the pause just taken, so at most 101 lines appear over about 102 s.
    if (pauses == BUFFER_WAIT_PAUSES) return;
    logWaiting(wait, pending);
    pending = pendingMessages();
  }
}

}  // namespace dedado
