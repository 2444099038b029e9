#include "common/core/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/net_time.h"

namespace vqd {
namespace {

struct Recorder : TimerTarget {
  VirtualClock* clock = nullptr;
  std::vector<std::pair<int64_t, int>> ticks;
  int killAtFirst = -1;
  void OnTimerTick(int id) override {
    ticks.push_back({clock->NowMs(), id});
    if (id == killAtFirst) clock->KillTimer(this, id);
  }
};

TEST(VirtualClock, TimersFireOnlyFromTheLoopAndInTimeOrder) {
  VirtualClock clock;
  Recorder r;
  r.clock = &clock;
  r.killAtFirst = 1;
  clock.SetTimer(&r, 1, 3000);  // one-shot, killed at its first tick
  clock.SetTimer(&r, 2, 50);
  clock.SleepMs(5000);  // a sleep delivers no timer ticks
  EXPECT_TRUE(r.ticks.empty());
  clock.RunFor(0);
  // Both timers were overdue: they fire once each, not once per missed period.
  ASSERT_EQ(r.ticks.size(), 2u);
  r.ticks.clear();
  clock.KillTimer(&r, 2);
  clock.SetTimer(&r, 2, 50);
  clock.RunFor(200);
  ASSERT_EQ(r.ticks.size(), 4u);
  EXPECT_EQ(r.ticks[0].first, 5050);
  EXPECT_EQ(r.ticks[3].first, 5200);
  EXPECT_FALSE(clock.TimerRunning(&r, 1));
}

TEST(VirtualClock, BackgroundEventsFireDuringSleeps) {
  VirtualClock clock;
  std::vector<int64_t> seen;
  clock.Schedule(100, [&] { seen.push_back(clock.NowMs()); });
  clock.Schedule(30, [&] { seen.push_back(clock.NowMs()); });
  clock.SleepMs(50);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], 30);
  EXPECT_EQ(clock.NowMs(), 50);
  clock.SleepMs(50);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], 100);
}

// What a GUI layer attached to the clock is asked to handle, and when.
struct LoopRecorder : TimerBackend {
  Clock* clock = nullptr;
  std::vector<int64_t> handled;
  void SetTimer(TimerTarget*, int, int64_t) override {}
  void KillTimer(TimerTarget*, int) override {}
  void KillAllTimers(TimerTarget*) override {}
  void HandlePendingEvents() override { handled.push_back(clock->NowMs()); }
};

// A wait moves straight on to the moment that may end it: the next event of
// the clock or the time the waiter names, and the time-out.
TEST(VirtualClock, WaitsMoveFromOneEventToTheNext) {
  VirtualClock clock;
  LoopRecorder loop;
  loop.clock = &clock;
  clock.SetEventLoop(&loop);
  bool answered = false;
  clock.Schedule(300, [&] { answered = true; });
  clock.Schedule(120, [] {});
  int asked = 0;
  EXPECT_TRUE(clock.WaitUntil([&] { return ++asked, answered; }, nullptr, 5000));
  EXPECT_EQ(clock.NowMs(), 300);
  EXPECT_EQ(asked, 3);  // at once, after the event at 120, after the one at 300
  EXPECT_EQ(loop.handled, (std::vector<int64_t>{0, 120, 300}));

  // The waiter's own next moment, then the time-out.
  loop.handled.clear();
  const int64_t due = clock.NowMs() + 4321;
  EXPECT_TRUE(clock.WaitUntil([&] { return clock.NowMs() >= due; }, [&] { return due; }, 5000));
  EXPECT_EQ(clock.NowMs(), due);
  EXPECT_FALSE(clock.WaitUntil([] { return false; }, [] { return INT64_MAX; }, 700));
  EXPECT_EQ(clock.NowMs(), due + 700);
  EXPECT_EQ(loop.handled.size(), 4u);
  EXPECT_EQ(clock.TotalSleptMs(), 300 + 4321 + 700);

  // A sleep of the GUI thread handles the events at the times they come;
  // one of another thread does not.
  loop.handled.clear();
  clock.Schedule(200, [] {});
  clock.Schedule(500, [] {});
  const int64_t t0 = clock.NowMs();
  clock.SleepMs(1000);
  EXPECT_EQ(loop.handled, (std::vector<int64_t>{t0, t0 + 200, t0 + 500, t0 + 1000}));
  loop.handled.clear();
  clock.ThreadStarting();
  std::thread other([&] {
    clock.SleepMs(100);
    clock.ThreadEnded();
  });
  clock.RunFor(200);
  other.join();
  EXPECT_TRUE(loop.handled.empty());
}

TEST(VirtualClock, UtcFollowsTheClock) {
  VirtualClock clock;
  clock.SetUtc(test::Utc(2024, 12, 31, 23, 59, 30, 250));
  UtcTime now = clock.UtcNow();
  EXPECT_EQ(now.dayOfWeek, 2);  // Tuesday
  EXPECT_EQ(now.millisecond, 250);
  clock.SleepMs(30000);
  now = clock.UtcNow();
  EXPECT_EQ(now.year, 2025);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.minute, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.millisecond, 250);
  EXPECT_EQ(now.dayOfWeek, 3);
}

}  // namespace
}  // namespace vqd

namespace vqd {
namespace {

TEST(VirtualClockDeathTest, TimersBelongToTheGuiThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        VirtualClock clock;
        Recorder r;
        std::thread other([&] { clock.SetTimer(&r, 1, 100); });
        other.join();
      },
      "SetTimer called from a thread other than the GUI thread");
}

}  // namespace
}  // namespace vqd
