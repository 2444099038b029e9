// The time seam: millisecond clock, sleeps, UTC time and dialog timers.
//
// Every piece of the suite that waits or measures time goes through
// vqd::GetClock(). The program runs on the RealClock; tests install a
// VirtualClock, on which seconds of protocol time pass in microseconds and
// always in the same order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vqd {

// Calendar time as the transducer's clock payload needs it.
struct UtcTime {
  int year = 2000;
  int month = 1;        // 1..12
  int day = 1;          // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 6;    // 0 = Sunday .. 6 = Saturday
};

// Converts between UtcTime and milliseconds since 1970-01-01 00:00 UTC.
int64_t UtcToEpochMs(const UtcTime& t);
UtcTime EpochMsToUtc(int64_t ms);

// Receives the ticks of the timers it set (a dialog's OnTimer).
class TimerTarget {
 public:
  virtual ~TimerTarget() = default;
  virtual void OnTimerTick(int id) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds.
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int64_t ms) = 0;
  virtual UtcTime UtcNow() = 0;
  // Window timers: the target's OnTimerTick(id) runs every periodMs from the
  // event loop until killed; setting a running timer again restarts it.
  virtual void SetTimer(TimerTarget* target, int id, int64_t periodMs) = 0;
  virtual void KillTimer(TimerTarget* target, int id) = 0;
  // Called by a target that goes away.
  virtual void KillAllTimers(TimerTarget* target) = 0;
};

// Where the real clock's timers live: the GUI layer installs one that runs
// on the Qt event loop.
class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  virtual void SetTimer(TimerTarget* target, int id, int64_t periodMs) = 0;
  virtual void KillTimer(TimerTarget* target, int id) = 0;
  virtual void KillAllTimers(TimerTarget* target) = 0;
  // A sleep of the real clock. The backend may do the waiting itself (on the
  // thread of its event loop, so that windows keep painting during a
  // handler's waits, while its timers' ticks wait until the handler has
  // returned) and then returns true; false leaves it to a plain sleep.
  virtual bool Sleep(int64_t /*ms*/) { return false; }
};

class RealClock : public Clock {
 public:
  int64_t NowMs() override;
  void SleepMs(int64_t ms) override;
  UtcTime UtcNow() override;
  void SetTimer(TimerTarget* target, int id, int64_t periodMs) override;
  void KillTimer(TimerTarget* target, int id) override;
  void KillAllTimers(TimerTarget* target) override;
  void SetTimerBackend(TimerBackend* backend) { backend_ = backend; }

 private:
  TimerBackend* backend_ = nullptr;
};

// Deterministic clock for tests. Time moves only when code sleeps or when the
// test runs the "event loop" with RunFor/RunUntil:
// - background events (a simulated device answering) fire whenever time
//   passes over them, also inside a sleep;
// - timers fire only from RunFor/RunUntil, as window timers fire only from
//   the message loop, never inside a sleep.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int64_t startMs = 0);

  int64_t NowMs() override { return now_; }
  void SleepMs(int64_t ms) override;
  UtcTime UtcNow() override;
  void SetTimer(TimerTarget* target, int id, int64_t periodMs) override;
  void KillTimer(TimerTarget* target, int id) override;
  void KillAllTimers(TimerTarget* target) override;

  // The UTC time that corresponds to the present moment.
  void SetUtc(const UtcTime& t);

  // Runs fn when the clock reaches NowMs() + delayMs.
  void Schedule(int64_t delayMs, std::function<void()> fn);

  // The message loop: fires background events and timers in time order up to
  // NowMs() + ms, then leaves the clock there.
  void RunFor(int64_t ms);
  // Runs the loop until pred() holds (checked after each event) or maxMs
  // pass; returns pred().
  bool RunUntil(const std::function<bool()>& pred, int64_t maxMs);

  bool TimerRunning(TimerTarget* target, int id) const;
  int64_t TotalSleptMs() const { return slept_; }

 private:
  struct Timer {
    int64_t period;
    int64_t due;
    uint64_t generation;
  };
  struct Event {
    int64_t due;
    uint64_t seq;
    std::function<void()> fn;
  };
  void RunBackgroundUntil(int64_t t);
  bool Step(int64_t limit);

  int64_t now_;
  int64_t utcOffsetMs_;
  int64_t slept_ = 0;
  uint64_t seq_ = 0;
  uint64_t generation_ = 0;
  std::vector<Event> events_;
  std::map<std::pair<TimerTarget*, int>, Timer> timers_;
};

// The clock in force. Defaults to a process-wide RealClock.
Clock& GetClock();
RealClock& GetRealClock();
void SetClock(Clock* clock);  // nullptr restores the real clock

// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock* clock) : previous_(&GetClock()) { SetClock(clock); }
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace vqd
