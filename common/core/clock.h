// The time seam: millisecond clock, sleeps, UTC time and dialog timers.
//
// Every piece of the suite that waits or measures time goes through
// vqd::GetClock(). The program runs on the RealClock; tests install a
// VirtualClock, on which seconds of protocol time pass in microseconds and
// always in the same order.
//
// Threads: the millisecond clock, sleeps and UTC time may be used from any
// thread (the IEC 60870-5-104 worker sleeps and waits on it). Dialog timers
// belong to the GUI thread: setting or killing one from another thread is a
// programming error that stops the program with a diagnostic. A thread that
// works on the clock besides the GUI thread is announced by its starter
// (ThreadStarting) and leaves with ThreadEnded; a thread that waits for
// something other than the clock (joins another) does so inside an
// OutsideWait. The real clock needs none of this; on the virtual clock time
// passes only while every such thread waits in the clock, so the threads
// take turns in time order and a test runs the same way every time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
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

// What a wait for a descriptor waits for, and how it ends.
enum class DescriptorEvent { Readable, Writable };
enum class WaitOutcome {
  Ready,     // readable or writable, or a hang-up or error that the next read or write reports
  TimedOut,
  Failed,    // the descriptor cannot be waited on
};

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

  // Waits for a device. As with the sleeps, a wait of the GUI thread keeps
  // the windows painting (where the clock has an event loop to run), while
  // user input, the dialog timers' ticks and whatever else would run the
  // program's handlers (focus changes, posted calls, a close request) wait
  // until the handler has returned.
  //
  // Up to timeoutMs for a descriptor to become readable or writable. This
  // default is a plain poll() in real time.
  virtual WaitOutcome WaitDescriptor(int fd, DescriptorEvent event, int64_t timeoutMs);
  // Up to timeoutMs for ready() to hold; true when it does. ready() is
  // asked at once and after every step of the wait. nextChangeMs (may be
  // empty) tells the clock time at which ready() may next turn true by
  // itself (INT64_MAX: never; only something that happens on the clock can
  // make it true, an event of the virtual clock or another thread): the
  // virtual clock moves straight to the earliest of that, its own next event
  // and the time-out; the real clock sleeps in short steps.
  virtual bool WaitUntil(const std::function<bool()>& ready, const std::function<int64_t()>& nextChangeMs,
                         int64_t timeoutMs);

  // Threads besides the GUI thread (see the top of this file). ThreadStarting
  // is called by the starting thread before it starts the other; ThreadEnded
  // by the other as the last thing it does with the clock.
  virtual void ThreadStarting() {}
  virtual void ThreadEnded() {}
  // Around a wait for something other than the clock (a join).
  virtual void OutsideWaitBegins() {}
  virtual void OutsideWaitEnds() {}
};

// Stops the program with a diagnostic: a dialog timer was set or killed
// from a thread other than the GUI thread.
[[noreturn]] void ReportTimerOffGuiThread(const char* operation);

// A wait for something other than the clock, for its scope.
class ClockOutsideWait {
 public:
  explicit ClockOutsideWait(Clock& clock) : clock_(clock) { clock_.OutsideWaitBegins(); }
  ~ClockOutsideWait() { clock_.OutsideWaitEnds(); }
  ClockOutsideWait(const ClockOutsideWait&) = delete;
  ClockOutsideWait& operator=(const ClockOutsideWait&) = delete;

 private:
  Clock& clock_;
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
  // A descriptor wait of the real clock, taken the same way; nothing when
  // the backend leaves it to a plain poll().
  virtual std::optional<WaitOutcome> WaitDescriptor(int /*fd*/, DescriptorEvent /*event*/, int64_t /*timeoutMs*/) {
    return std::nullopt;
  }
  // One step of a wait of the virtual clock on the backend's thread: handles
  // what its event loop holds now (painting, posted calls) as the real
  // clock's waits do, user input and the timers' ticks held back.
  virtual void HandlePendingEvents() {}
};

class RealClock : public Clock {
 public:
  int64_t NowMs() override;
  void SleepMs(int64_t ms) override;
  WaitOutcome WaitDescriptor(int fd, DescriptorEvent event, int64_t timeoutMs) override;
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
//   the message loop, never inside a sleep;
// - with an event loop attached (SetEventLoop), the GUI thread's waits let
//   it handle what is pending at every step, at the time of each event, as
//   the real clock's waits keep the windows painting.
// The thread that constructs the clock is its GUI thread: only it runs the
// loop and the timers. Other announced threads sleep on it too; the one
// whose wake-up comes first runs while the others wait, so at most one of
// them runs at a time once they all have reached the clock.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int64_t startMs = 0);

  int64_t NowMs() override { return now_.load(); }
  void SleepMs(int64_t ms) override;
  bool WaitUntil(const std::function<bool()>& ready, const std::function<int64_t()>& nextChangeMs,
                 int64_t timeoutMs) override;
  UtcTime UtcNow() override;
  void SetTimer(TimerTarget* target, int id, int64_t periodMs) override;
  void KillTimer(TimerTarget* target, int id) override;
  void KillAllTimers(TimerTarget* target) override;
  void ThreadStarting() override;
  void ThreadEnded() override;
  void OutsideWaitBegins() override;
  void OutsideWaitEnds() override;

  // The UTC time that corresponds to the present moment.
  void SetUtc(const UtcTime& t);

  // The GUI layer whose events the GUI thread's waits handle at every step
  // (TimerBackend::HandlePendingEvents); nullptr: none.
  void SetEventLoop(TimerBackend* loop) { eventLoop_ = loop; }

  // Runs fn when the clock reaches NowMs() + delayMs.
  void Schedule(int64_t delayMs, std::function<void()> fn);

  // The message loop: fires background events and timers in time order up to
  // NowMs() + ms, then leaves the clock there.
  void RunFor(int64_t ms);
  // Runs the loop until pred() holds (checked after each event, and every
  // few milliseconds while other threads work on the clock) or maxMs pass;
  // returns pred().
  bool RunUntil(const std::function<bool()>& pred, int64_t maxMs);

  bool TimerRunning(TimerTarget* target, int id) const;
  int64_t TotalSleptMs() const;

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
  // Waits in the clock until wake is the earliest wake-up of all waiting
  // threads and none runs, firing the background events due by then.
  void AdvanceLocked(std::unique_lock<std::mutex>& lock, int64_t wake);
  bool Step(int64_t limit);
  void CheckGuiThread(const char* operation) const;
  // The waits' steps: from now to the earliest of deadline, nextChangeMs()
  // and the next event (a short step at most while other threads work on
  // the clock), handling the event loop's pending events before each on the
  // GUI thread; until ready() holds (when given) or the deadline.
  bool WaitSteps(const std::function<bool()>& ready, const std::function<int64_t()>& nextChangeMs, int64_t deadline);
  bool HandlesEventsHere() const;

  std::atomic<int64_t> now_;
  std::atomic<int64_t> utcOffsetMs_;
  const std::thread::id guiThread_;

  mutable std::mutex mutex_;
  std::condition_variable turn_;
  int running_ = 1;   // announced threads not waiting in the clock
  int threads_ = 0;   // announced threads besides the GUI thread
  std::set<std::pair<int64_t, uint64_t>> sleepers_;
  int64_t slept_ = 0;
  uint64_t seq_ = 0;
  std::vector<Event> events_;

  // GUI thread only.
  TimerBackend* eventLoop_ = nullptr;
  uint64_t generation_ = 0;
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
