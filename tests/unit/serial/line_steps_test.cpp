/*
 * Tests the platform-free steps of the serial line, each fed a function object in place of the
 * real port. readAll repeats single reads into the part still missing until the count is met, and
 * fails with the bytes so far once a read brings nothing or fails. writeOutcome turns the written
 * count into done or short. drainInput shortens the read time-out, reads 512-byte blocks until one
 * comes back short, and then restores the former time-out. readTimeoutMs and the DTR and RTS
 * selectors are checked on edge values.
 */
#include "serial/line_steps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "serial/line_control.h"

namespace dedado {
namespace {

// Plays the platform's single reads: each entry is what one read brings (-1: the read fails).
class ScriptedReads {
 public:
  // Each script entry is the byte count of one read; a negative entry makes that read fail.
  explicit ScriptedReads(std::deque<int> script) : script_(std::move(script)) {}

  // The bytes written count up from 1 across all reads, so the buffer shows where each read put
  // its bytes; an exhausted script fails the read.
  bool operator()(std::uint8_t* into, std::uint16_t count, std::uint32_t& moved) {
    asked.push_back(count);
    if (script_.empty()) return false;
    const int next = script_.front();
    script_.pop_front();
    if (next < 0) return false;
    for (int i = 0; i < next; ++i) into[i] = static_cast<std::uint8_t>(++sent_);
    moved = static_cast<std::uint32_t>(next);
    return true;
  }

  std::vector<std::uint16_t> asked;  // the count each read asked for

 private:
  std::deque<int> script_;
  std::uint8_t sent_ = 0;
};

// The first read asks for 10 and brings 4, so the second asks only for the missing 6 and lands
// behind them, giving 1 to 10 in order.
TEST(ReadAll, ReadsWhatIsMissingBehindWhatArrivedUntilAllIsIn) {
  ScriptedReads reads({4, 6});
  std::vector<std::uint8_t> buffer(10, 0);
  std::uint32_t got = 99;

  EXPECT_EQ(readAll(buffer.data(), 10, &got, reads), COM_DONE);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(reads.asked, (std::vector<std::uint16_t>{10, 6}));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(ReadAll, EndsWithTheBytesThatArrivedWhenAReadBringsNothingOrFails) {
  struct Case {
    std::deque<int> script;
    std::uint32_t got;
  };
  // {3, 3, 3, 0} stops after three partial reads with 9 bytes; {0} and {-1} fail on the first read
  // with nothing got.
  for (const auto& c :
       {Case{{4, 0}, 4}, Case{{4, -1}, 4}, Case{{0}, 0}, Case{{-1}, 0}, Case{{3, 3, 3, 0}, 9}}) {
    ScriptedReads reads(c.script);
    std::vector<std::uint8_t> buffer(10, 0);
    std::uint32_t got = 99;
    EXPECT_EQ(readAll(buffer.data(), 10, &got, reads), COM_CALL_FAILED);
    EXPECT_EQ(got, c.got);
  }
}

TEST(ReadAll, NeedsNoCountOutAndReadsNothingForNoBytes) {
  ScriptedReads reads({4, 6});
  std::vector<std::uint8_t> buffer(10, 0);
  EXPECT_EQ(readAll(buffer.data(), 10, nullptr, reads), COM_DONE);

  ScriptedReads none({});
  std::uint32_t got = 99;
  // A zero count is done at once, sets the count to 0 and makes no read at all.
  EXPECT_EQ(readAll(buffer.data(), 0, &got, none), COM_DONE);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(none.asked.empty());
}

// 65535 is the largest count a single read can ask for; after 40000 arrive, the second read asks
// for the remaining 25535.
TEST(ReadAll, TakesTheLargestCount) {
  ScriptedReads reads({40000, 25535});
  std::vector<std::uint8_t> buffer(65535, 0);
  std::uint32_t got = 0;
  EXPECT_EQ(readAll(buffer.data(), 65535, &got, reads), COM_DONE);
  EXPECT_EQ(got, 65535u);
  EXPECT_EQ(reads.asked, (std::vector<std::uint16_t>{65535, 25535}));
}

TEST(WriteOutcome, AllWrittenIsDoneAndFewerIsShort) {
  std::uint32_t written = 99;
  EXPECT_EQ(writeOutcome(5, 5, &written), COM_DONE);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(writeOutcome(5, 3, &written), COM_SHORT);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(writeOutcome(5, 0, nullptr), COM_SHORT);
  // Zero of zero bytes counts as a whole write.
  EXPECT_EQ(writeOutcome(0, 0, nullptr), COM_DONE);
}

// Stands in for the time-out setter: each call records the value asked for and answers the one it
// replaces, as the port's setter does.
struct Timeouts {
  std::int32_t current = 100;
  std::vector<std::int32_t> set;
  std::int32_t operator()(std::int32_t tensOfMs) {
    set.push_back(tensOfMs);
    const std::int32_t previous = current;
    current = tensOfMs;
    return previous;
  }
};

TEST(DrainInput, ReadsWholeBlocksUntilOneBringsLessThenPutsTheTimeOutBack) {
  struct Case {
    std::deque<int> script;
    std::size_t reads;
  };
  // 512 then 488 stops after the short block; 512, 512, 0 needs a third read; a first read of
  // nothing ends at once.
  for (const auto& c : {Case{{512, 488}, 2}, Case{{512, 512, 0}, 3}, Case{{0}, 1}}) {
    Timeouts timeouts;
    ScriptedReads reads(c.script);
    EXPECT_EQ(drainInput(timeouts, reads), COM_DONE);
    EXPECT_EQ(reads.asked, std::vector<std::uint16_t>(c.reads, 512));
    EXPECT_EQ(timeouts.set, (std::vector<std::int32_t>{5, 100})) << "50 ms while draining";
  }
}

// The former time-out is restored even when the drain ends on a failed read.
TEST(DrainInput, AFailedReadEndsItWithOne) {
  Timeouts timeouts;
  ScriptedReads reads({512, -1});
  EXPECT_EQ(drainInput(timeouts, reads), COM_PURGE_READ_FAILED);
  EXPECT_EQ(reads.asked.size(), 2u);
  EXPECT_EQ(timeouts.set, (std::vector<std::int32_t>{5, 100}));
}

// An answer of 0 means the former time-out is unknown, so nothing is restored and the 50 ms stays.
TEST(DrainInput, LeavesTheShortTimeOutWhenTheFormerOneWasUnknown) {
  Timeouts timeouts;
  timeouts.current = 0;  // what ComSetReadTimeout answers when it cannot read the time-outs
  ScriptedReads reads({10});
  EXPECT_EQ(drainInput(timeouts, reads), COM_DONE);
  EXPECT_EQ(timeouts.set, (std::vector<std::int32_t>{5}));
}

TEST(ReadTimeoutMs, IsTenMillisecondsAUnitWithoutNegativesOrOverflow) {
  EXPECT_EQ(readTimeoutMs(100), 1000u);
  EXPECT_EQ(readTimeoutMs(1), 10u);
  EXPECT_EQ(readTimeoutMs(0), 0u);
  EXPECT_EQ(readTimeoutMs(-5), 0u);
  EXPECT_EQ(readTimeoutMs(INT32_MIN), 0u);
  // 429496729 tens make 4294967290 ms, which fits in 32 bits, but 429496730 would make 4294967300
  // and is held at UINT32_MAX.
  EXPECT_EQ(readTimeoutMs(429496729), 4294967290u);
  EXPECT_EQ(readTimeoutMs(429496730), UINT32_MAX);
  EXPECT_EQ(readTimeoutMs(INT32_MAX), UINT32_MAX);
}

// DTR is enabled by 0x0001 or 0x0100, which win over the handshake bit 0x8000 (0x8100). RTS is
// enabled by 0x0002 or 0x0200, which win over handshake 0x1000, which wins over toggle 0x2000
// (0x3000, 0x3202). Bits outside these, as in 0x4CFC, select nothing.
TEST(LineControl, FlagsSelectDtrAndRtsInTheirOrder) {
  struct Case {
    std::uint16_t flags;
    LineControl dtr;
    LineControl rts;
  };
  using enum LineControl;
  const Case cases[] = {
      {0x0000, Disabled, Disabled},  {0x0001, Enabled, Disabled},   {0x0100, Enabled, Disabled},
      {0x8000, Handshake, Disabled}, {0x8100, Enabled, Disabled},   {0x0002, Disabled, Enabled},
      {0x0200, Disabled, Enabled},   {0x1000, Disabled, Handshake}, {0x2000, Disabled, Toggle},
      {0x3000, Disabled, Handshake}, {0x3202, Disabled, Enabled},   {0x4CFC, Disabled, Disabled},
      {0xFFFF, Enabled, Enabled},    {0x9001, Enabled, Handshake},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dtrControl(c.flags), c.dtr) << std::hex << c.flags;
    EXPECT_EQ(rtsControl(c.flags), c.rts) << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace dedado
