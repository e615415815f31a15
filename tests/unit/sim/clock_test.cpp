// The discrete-event test clock: pauses take no real time, threads take turns in a fixed order,
// waits count as blocked, and the same scenario gives the same trace every time.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "host/host_runtime.h"
#include "outside/host_runtime.h"
#include "outside/platform.h"
#include "platform/test_clock.h"
#include "support/standins.h"

namespace dedado::test {
namespace {

namespace clock = standin::clock;

class TestClock : public StandinTest {};

struct Step {
  std::size_t thread;
  std::uint32_t milliseconds;
  std::uint64_t startedAt;
  bool operator==(const Step&) const = default;
};

std::vector<Step> trace() {
  std::vector<Step> steps;
  for (const auto& p : clock::pauses())
    steps.push_back({p.threadOrder, p.milliseconds, p.startedAt});
  return steps;
}

// Two workers with different pause rhythms and a main thread that waits for both; each worker
// also writes a shared log, which shows the interleaving the clock allowed.
std::pair<std::vector<Step>, std::vector<int>> twoThreadScenario() {
  resetStandins();
  std::vector<int> order;  // guarded by the baton: one enrolled thread runs at a time
  std::atomic<int> finished{0};
  clock::enrolThisThread();
  auto worker = [&](int id, std::uint32_t step, int rounds) {
    for (int i = 0; i < rounds; ++i) {
      Sleep(step);
      order.push_back(id * 100 + i);
    }
    finished.fetch_add(1);
  };
  // Threads started together would enrol in whichever order they reach the clock; enrolling this
  // thread first and starting the second once the first has enrolled fixes the order that breaks
  // ties.
  clock::expectThreads(1);
  std::thread a(worker, 1, 3, 10);
  EXPECT_TRUE(clock::waitFor([] { return clock::describeThreads().size() == 2; }));
  clock::expectThreads(1);
  std::thread b(worker, 2, 7, 5);
  EXPECT_TRUE(clock::waitFor([&] { return finished.load() == 2; }));
  a.join();
  b.join();
  return {trace(), order};
}

TEST_F(TestClock, PausesOfOneThreadAdvanceVirtualTimeAndAreRecorded) {
  Sleep(128);
  Sleep(8);
  EXPECT_EQ(clock::now(), 136u);
  const auto steps = trace();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], (Step{1, 128, 0}));
  EXPECT_EQ(steps[1], (Step{1, 8, 128}));
}

TEST_F(TestClock, TwoThreadsInterleaveByDeadlineAndGiveTheSameTraceEveryTime) {
  const auto first = twoThreadScenario();
  // Deadlines 3, 6, 7, 9, 12, 14, 15, 18, 21 (both), 24, 27, 28, 30, 35: at 21 the thread that
  // enrolled first goes first.
  const std::vector<int> expected{100, 101, 200, 102, 103, 201, 104, 105,
                                  106, 202, 107, 108, 203, 109, 204};
  EXPECT_EQ(first.second, expected);
  EXPECT_EQ(clock::now(), 35u);
  for (int run = 0; run < 5; ++run) {
    const auto again = twoThreadScenario();
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.second, first.second);
  }
}

TEST_F(TestClock, TheTraceStaysTheSameWithTheOtherCoreBusy) {
  const auto quiet = twoThreadScenario();
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    volatile std::uint64_t sink = 0;
    while (!stop.load(std::memory_order_relaxed)) sink = sink + 1;
  });
  std::vector<std::pair<std::vector<Step>, std::vector<int>>> loaded;
  loaded.reserve(5);
  for (int run = 0; run < 5; ++run) loaded.push_back(twoThreadScenario());
  stop = true;
  busy.join();
  for (const auto& run : loaded) {
    EXPECT_EQ(run.first, quiet.first);
    EXPECT_EQ(run.second, quiet.second);
  }
}

TEST_F(TestClock, AWaitingThreadLetsAFiveMinutePauseRunAtOnce) {
  std::atomic<bool> done{false};
  clock::expectThreads(1);
  std::thread worker([&] {
    Sleep(300000);
    done = true;
  });
  EXPECT_TRUE(clock::waitFor([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(clock::now(), 300000u);
}

TEST_F(TestClock, TimeStopsAtTheSimulatedWorldsDeadlines) {
  clock::wakeAt(1234);
  clock::wakeAt(5000);
  EXPECT_TRUE(clock::waitFor([] { return clock::now() >= 1000; }));
  EXPECT_EQ(clock::now(), 1234u);
  EXPECT_TRUE(clock::waitFor([] { return clock::now() >= 2000; }));
  EXPECT_EQ(clock::now(), 5000u);
}

// The new thread's first pause must start at virtual 0 although the main thread pauses while it
// is still on its way: without the announcement, time would move on without it.
TEST_F(TestClock, AnAnnouncedThreadIsWaitedForBeforeTimeMoves) {
  std::latch mainIsPausing(1);
  clock::setPauseHook([&](std::uint32_t, std::size_t index) {
    if (index == 0) mainIsPausing.count_down();
  });
  clock::expectThreads(1);
  std::thread worker([&] {
    mainIsPausing.wait();
    Sleep(2);
  });
  Sleep(5);
  worker.join();
  const auto steps = trace();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], (Step{1, 5, 0}));
  EXPECT_EQ(steps[1], (Step{2, 2, 0}));
}

TEST_F(TestClock, TheHostsWaitForItsClientCountsAsBlocked) {
  clock::expectThreads(1);
  std::thread receive([] {
    Sleep(1000);
    Qel5RmClient(4);
  });
  EXPECT_TRUE(standin::host::waitForClientsRemoved(1));
  receive.join();
  EXPECT_EQ(clock::now(), 1000u);
}

TEST_F(TestClock, AWaitWhoseConditionNeverComesEndsAtItsRealLimit) {
  EXPECT_FALSE(clock::waitFor([] { return false; }, 50));
}

TEST_F(TestClock, PauseHookSeesEveryPauseWithItsIndex) {
  std::vector<std::pair<std::uint32_t, std::size_t>> seen;
  clock::setPauseHook([&](std::uint32_t ms, std::size_t index) { seen.emplace_back(ms, index); });
  Sleep(1);
  Sleep(1000);
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 0}, {1000, 1}}));
}

TEST_F(TestClock, RealTimeIsTheDefault) {
  clock::reset();
  EXPECT_FALSE(clock::testClockOn());
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Sleep(1);
    done = true;
  });
  EXPECT_TRUE(clock::waitFor([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(clock::describeThreads().empty());
}

using TestClockDeathTest = TestClock;

TEST_F(TestClockDeathTest, AStallAbortsWithAReportOfTheThreads) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        clock::setStallLimit(100);
        clock::expectThreads(1);
        std::thread never([] {
          // Started but never reaches the clock: it blocks on a pause that cannot come.
          std::latch forever(1);
          forever.wait();
        });
        never.detach();
        Sleep(10);
      },
      "no enrolled thread has made progress");
}

// The baton's holder blocked where the clock cannot see (on a latch): it uses no processor time,
// so it is no busy holder, and the stall is reported all the same.
TEST_F(TestClockDeathTest, AHolderBlockedWhereTheClockCannotSeeIsAStall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        clock::setStallLimit(100);
        std::latch holding(1);
        std::thread holder([&holding] {
          clock::enrolThisThread();
          holding.count_down();
          std::latch forever(1);
          forever.wait();
        });
        holder.detach();
        holding.wait();
        Sleep(10);
      },
      "thread . \\(.*\\): running \\[holds the baton\\]");
}

}  // namespace
}  // namespace dedado::test
