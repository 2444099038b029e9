// The virtual clock shared with a worker thread: the threads take turns in
// time order, a join waits outside the clock, and long waits on both sides
// cost no real time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "common/core/clock.h"

namespace vqd {
namespace {

TEST(VirtualClockThreads, WorkerAndGuiThreadTakeTurnsInTimeOrder) {
  VirtualClock clock;
  std::vector<std::pair<int64_t, char>> log;  // written by whichever thread runs: one at a time
  std::atomic<bool> finished{false};
  clock.ThreadStarting();
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) {
      clock.SleepMs(1000);  // a worker's one-second wait
      log.push_back({clock.NowMs(), 'w'});
    }
    finished = true;
    clock.ThreadEnded();
  });
  // The GUI thread's stop wait: 100 ms steps, at most 51.
  const auto realStart = std::chrono::steady_clock::now();
  int steps = 0;
  while (!finished && steps < 51) {
    clock.SleepMs(100);
    ++steps;
    if (steps % 10 == 0) log.push_back({clock.NowMs(), 'g'});
  }
  {
    ClockOutsideWait outside(clock);
    worker.join();
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(steps, 50);  // the worker finished at 5000 ms, seen at the 50th step
  EXPECT_EQ(clock.NowMs(), 5000);
  for (size_t i = 1; i < log.size(); ++i) EXPECT_LE(log[i - 1].first, log[i].first) << i;
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}

TEST(VirtualClockThreads, LoopRunsWhileAWorkerSleeps) {
  VirtualClock clock;
  struct Ticks : TimerTarget {
    int count = 0;
    void OnTimerTick(int) override { ++count; }
  } ticks;
  clock.SetTimer(&ticks, 1, 100);
  std::atomic<int> wakeUps{0};
  clock.ThreadStarting();
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      clock.SleepMs(250);
      ++wakeUps;
    }
    clock.ThreadEnded();
  });
  EXPECT_TRUE(clock.RunUntil([&] { return wakeUps == 3; }, 10000));
  EXPECT_GE(clock.NowMs(), 750);
  EXPECT_LT(clock.NowMs(), 760);  // the loop saw the worker's last wake-up soon after it
  EXPECT_EQ(ticks.count, 7);
  ClockOutsideWait outside(clock);
  worker.join();
}

}  // namespace
}  // namespace vqd
