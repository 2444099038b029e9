/*
 * Provides millisecond time from the system or from a simulated counter, converts it to calendar
 * dates, and holds the pointer that selects the clock in force. On the virtual clock every sleep,
 * wait and loop step ends in AdvanceLocked, which parks the caller until no counted thread runs
 * and its wake-up is the earliest, then fires due events and moves now_. This relies on running_
 * being exact, so threads must be announced before they start and joins bracketed by the
 * outside-wait calls. Timer ticks come only from Step, driven by RunFor and RunUntil.
 */
#include "common/core/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vqd {

namespace {

// Days since 1970-01-01 for a proleptic Gregorian date (H. Hinnant's
// algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  // Division truncates toward zero; taking off 399 first makes it round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives day 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365. The last day of an era, doe 146096, gives
  // 145999 / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // mp is the month counted from March: 0 is March, 10 January and 11 February, which is why the
  // last two add one to the year.
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Null stands for the real clock. The pointer does not own the clock, which must outlive its time
// in force.
Clock* g_clock = nullptr;

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// poll() on one descriptor in real time, resumed after signals.
WaitOutcome PollDescriptor(int fd, DescriptorEvent event, int64_t timeoutMs) {
  // The end is fixed once, so repeated signals do not lengthen the wait.
  const int64_t end = SteadyMs() + std::max<int64_t>(timeoutMs, 0);
  const short wanted = event == DescriptorEvent::Readable ? POLLIN : POLLOUT;
  for (;;) {
    const int64_t left = std::max<int64_t>(end - SteadyMs(), 0);
    pollfd p{fd, wanted, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (r < 0 && errno == EINTR) continue;
    // poll() counts an invalid descriptor as a result, so r alone would make it look ready.
    if (r < 0 || (p.revents & POLLNVAL)) return WaitOutcome::Failed;
    return r == 0 ? WaitOutcome::TimedOut : WaitOutcome::Ready;
  }
}

// The real clock's step while it waits for a condition.
constexpr int64_t kRealWaitStepMs = 5;

}  // namespace

int64_t UtcToEpochMs(const UtcTime& t) {
  const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.millisecond;
}

UtcTime EpochMsToUtc(int64_t ms) {
  int64_t days = ms / 86400000LL;
  int64_t rest = ms % 86400000LL;
  // Rounds down for times before 1970: -1 ms becomes day -1 with 86399999 ms left, that is
  // 1969-12-31 23:59:59.999.
  if (rest < 0) {
    rest += 86400000LL;
    --days;
  }
  UtcTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  // 1970-01-01 was a Thursday.
  t.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7);
  return t;
}

// ---- waits for a device ------------------------------------------------------

WaitOutcome Clock::WaitDescriptor(int fd, DescriptorEvent event, int64_t timeoutMs) {
  return PollDescriptor(fd, event, timeoutMs);
}

bool Clock::WaitUntil(const std::function<bool()>& ready, const std::function<int64_t()>& nextChangeMs,
                      int64_t timeoutMs) {
  const int64_t deadline = NowMs() + std::max<int64_t>(timeoutMs, 0);
  for (;;) {
    // Asked before the deadline is checked, so a zero time-out still tests the condition once.
    if (ready()) return true;
    const int64_t now = NowMs();
    if (now >= deadline) return false;
    int64_t until = std::min(deadline, now + kRealWaitStepMs);
    if (nextChangeMs) until = std::min(until, nextChangeMs());
    // At least 1 ms, so a change time already past does not turn the loop into a spin.
    SleepMs(std::max<int64_t>(until - now, 1));
  }
}

// ---- RealClock -------------------------------------------------------------

int64_t RealClock::NowMs() { return SteadyMs(); }

void RealClock::SleepMs(int64_t ms) {
  if (ms > 0 && backend_ && backend_->Sleep(ms)) return;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  else std::this_thread::yield();
}

WaitOutcome RealClock::WaitDescriptor(int fd, DescriptorEvent event, int64_t timeoutMs) {
  // What is ready now needs no wait at all.
  const WaitOutcome now = PollDescriptor(fd, event, 0);
  if (now != WaitOutcome::TimedOut || timeoutMs <= 0) return now;
  if (backend_) {
    if (const std::optional<WaitOutcome> done = backend_->WaitDescriptor(fd, event, timeoutMs)) return *done;
  }
  return PollDescriptor(fd, event, timeoutMs);
}

UtcTime RealClock::UtcNow() {
  using namespace std::chrono;
  return EpochMsToUtc(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// The timer calls do nothing while no backend is installed, so no ticks come then.
void RealClock::SetTimer(TimerTarget* target, int id, int64_t periodMs) {
  if (backend_) backend_->SetTimer(target, id, periodMs);
}

void RealClock::KillTimer(TimerTarget* target, int id) {
  if (backend_) backend_->KillTimer(target, id);
}

void RealClock::KillAllTimers(TimerTarget* target) {
  if (backend_) backend_->KillAllTimers(target);
}

// ---- VirtualClock ----------------------------------------------------------

namespace {
// While other threads work on the clock, RunUntil looks at its condition at
// least this often.
constexpr int64_t kThreadedLoopStepMs = 5;
}  // namespace

void ReportTimerOffGuiThread(const char* operation) {
  std::fprintf(stderr, "vqd: %s called from a thread other than the GUI thread\n", operation);
  std::fflush(stderr);
  std::abort();
}

VirtualClock::VirtualClock(int64_t startMs) : now_(startMs), utcOffsetMs_(0), guiThread_(std::this_thread::get_id()) {
  // 2025-01-01 12:00:00 UTC unless the test sets another time.
  UtcTime t;
  t.year = 2025;
  t.month = 1;
  t.day = 1;
  t.hour = 12;
  // Kept as an offset from now_, so UTC advances together with the virtual time.
  utcOffsetMs_ = UtcToEpochMs(t) - startMs;
}

void VirtualClock::CheckGuiThread(const char* operation) const {
  if (std::this_thread::get_id() != guiThread_) ReportTimerOffGuiThread(operation);
}

void VirtualClock::SetUtc(const UtcTime& t) { utcOffsetMs_ = UtcToEpochMs(t) - now_.load(); }

UtcTime VirtualClock::UtcNow() { return EpochMsToUtc(now_.load() + utcOffsetMs_.load()); }

void VirtualClock::Schedule(int64_t delayMs, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A delay of 0 does not run fn here; it fires the next time a thread advances the clock. seq_
  // keeps events due at the same time in the order they were scheduled.
  events_.push_back({now_.load() + std::max<int64_t>(delayMs, 0), seq_++, std::move(fn)});
}

void VirtualClock::AdvanceLocked(std::unique_lock<std::mutex>& lock, int64_t wake) {
  // The sequence number makes the key unique and lets equal wake-ups go in order of arrival. If
  // one thread sleeps 30 ms and another then 10 ms from the same moment, the second runs first, at
  // 10.
  const std::pair<int64_t, uint64_t> key{std::max(wake, now_.load()), seq_++};
  sleepers_.insert(key);
  --running_;
  // This may have been the last running thread, so the sleepers must look at their condition
  // again.
  turn_.notify_all();
  turn_.wait(lock, [&] { return running_ == 0 && *sleepers_.begin() == key; });
  sleepers_.erase(key);
  // Counted as running before the lock is dropped for an event; this is what keeps the other
  // threads parked meanwhile.
  ++running_;
  // This thread's turn: the others wait while the events due by its wake-up
  // fire, in time order, outside the lock (an event may schedule another).
  for (;;) {
    auto it = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == events_.end() || it->due > key.first) break;
    // The event is moved out and erased before it runs, because fn may schedule another and so
    // invalidate the iterator.
    Event ev = std::move(*it);
    events_.erase(it);
    now_ = std::max(now_.load(), ev.due);
    lock.unlock();
    ev.fn();
    lock.lock();
  }
  now_ = std::max(now_.load(), key.first);
}

void VirtualClock::SleepMs(int64_t ms) {
  if (ms < 0) ms = 0;
  // With an event loop the sleep becomes a wait without a condition, and WaitSteps adds the time
  // to slept_ itself.
  if (ms > 0 && HandlesEventsHere()) {
    WaitSteps(nullptr, nullptr, now_.load() + ms);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  slept_ += ms;
  // Even a sleep of 0 passes through here, so it gives way to other threads and fires the events
  // already due.
  AdvanceLocked(lock, now_.load() + ms);
}

bool VirtualClock::WaitUntil(const std::function<bool()>& ready, const std::function<int64_t()>& nextChangeMs,
                             int64_t timeoutMs) {
  return WaitSteps(ready, nextChangeMs, now_.load() + std::max<int64_t>(timeoutMs, 0));
}

bool VirtualClock::HandlesEventsHere() const {
  // Only the GUI thread looks at the event loop.
  return std::this_thread::get_id() == guiThread_ && eventLoop_;
}

bool VirtualClock::WaitSteps(const std::function<bool()>& ready, const std::function<int64_t()>& nextChangeMs,
                             int64_t deadline) {
  const bool handleEvents = HandlesEventsHere();
  for (;;) {
    // Pending events and ready() run without the lock, since both may call back into the clock and
    // mutex_ is not recursive.
    if (handleEvents) eventLoop_->HandlePendingEvents();
    if (ready && ready()) return true;
    const int64_t change = nextChangeMs ? nextChangeMs() : INT64_MAX;
    std::unique_lock<std::mutex> lock(mutex_);
    const int64_t now = now_.load();
    if (now >= deadline) return false;
    // With the clock at 0, a deadline of 100, a change at 70 and an event due at 40, the first
    // step goes to 40.
    int64_t until = std::min(deadline, change);
    for (const Event& e : events_) until = std::min(until, e.due);
    // Other threads at work may change what is waited for at any moment.
    if (threads_ > 0) until = std::min(until, now + kThreadedLoopStepMs);
    // Time must move at least 1 ms or a change already past would hold the loop in place. This
    // cannot overshoot the deadline, which is still ahead of now.
    until = std::max(until, now + 1);
    slept_ += until - now;
    AdvanceLocked(lock, until);
  }
}

int64_t VirtualClock::TotalSleptMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slept_;
}

void VirtualClock::ThreadStarting() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted before the thread exists for the clock, so time stands still until it first waits
  // there or ends.
  ++running_;
  ++threads_;
}

void VirtualClock::ThreadEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  --running_;
  --threads_;
  turn_.notify_all();
}

void VirtualClock::OutsideWaitBegins() {
  std::lock_guard<std::mutex> lock(mutex_);
  --running_;
  turn_.notify_all();
}

void VirtualClock::OutsideWaitEnds() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returning while another counted thread runs would let two run at once.
  turn_.wait(lock, [&] { return running_ == 0; });
  ++running_;
}

void VirtualClock::SetTimer(TimerTarget* target, int id, int64_t periodMs) {
  CheckGuiThread("SetTimer");
  if (periodMs < 1) periodMs = 1;
  // Setting a timer again replaces its entry, with a full new period and a later generation, which
  // places it behind timers due at the same moment.
  timers_[{target, id}] = Timer{periodMs, now_.load() + periodMs, ++generation_};
}

void VirtualClock::KillTimer(TimerTarget* target, int id) {
  CheckGuiThread("KillTimer");
  timers_.erase({target, id});
}

void VirtualClock::KillAllTimers(TimerTarget* target) {
  CheckGuiThread("KillAllTimers");
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == target) it = timers_.erase(it);
    else ++it;
  }
}

bool VirtualClock::TimerRunning(TimerTarget* target, int id) const {
  CheckGuiThread("TimerRunning");
  return timers_.count({target, id}) != 0;
}

// Fires the earliest event or timer due at or before limit; false when none.
bool VirtualClock::Step(int64_t limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  int64_t evDue = INT64_MAX;
  for (const Event& e : events_) evDue = std::min(evDue, e.due);
  auto timerIt = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Of timers due together, the one set earlier fires first.
    if (timerIt == timers_.end() || it->second.due < timerIt->second.due ||
        (it->second.due == timerIt->second.due && it->second.generation < timerIt->second.generation)) {
      timerIt = it;
    }
  }
  const int64_t timerDue = timerIt == timers_.end() ? INT64_MAX : timerIt->second.due;
  const int64_t now = now_.load();
  const int64_t due = std::min(evDue, timerDue);
  // Other threads at work: let them run a few milliseconds at a time, so
  // that RunUntil sees what they did soon after they did it.
  if (threads_ > 0 && due > std::min(limit, now + kThreadedLoopStepMs)) {
    // Without this return the loop in RunFor or RunUntil would never end while another thread is
    // announced.
    if (now >= limit) return false;
    AdvanceLocked(lock, std::min(limit, now + kThreadedLoopStepMs));
    return true;
  }
  if (due > limit) return false;
  // An event goes before a timer due at the same time.
  if (evDue <= timerDue) {
    AdvanceLocked(lock, evDue);
    return true;
  }
  // A timer: move the clock to it (background events on the way fire first),
  // re-arm it as the platform does (missed periods are not queued twice) and
  // deliver the tick.
  AdvanceLocked(lock, timerDue);
  TimerTarget* target = timerIt->first.first;
  const int id = timerIt->first.second;
  Timer& tm = timerIt->second;
  // For a period of 10 and a tick due at 110 but reached at 135, the next is due at 136, not 120.
  tm.due = std::max(tm.due + tm.period, now_.load() + 1);
  // The timer is re-armed and its target and id copied before the tick, so the handler may kill or
  // restart its own timer and use the clock freely.
  lock.unlock();
  target->OnTimerTick(id);
  return true;
}

void VirtualClock::RunFor(int64_t ms) {
  CheckGuiThread("RunFor");
  const int64_t end = now_.load() + std::max<int64_t>(ms, 0);
  while (Step(end)) {
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Moves the clock over the rest of the span when nothing more is due. A tick handler may have
  // slept past end, and time must not go back.
  AdvanceLocked(lock, std::max(end, now_.load()));
}

bool VirtualClock::RunUntil(const std::function<bool()>& pred, int64_t maxMs) {
  CheckGuiThread("RunUntil");
  const int64_t end = now_.load() + maxMs;
  // A condition that already holds returns without moving the clock.
  if (pred()) return true;
  while (Step(end)) {
    if (pred()) return true;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    AdvanceLocked(lock, std::max(end, now_.load()));
  }
  // Asked once more because the last advance may have fired events or let other threads work.
  return pred();
}

// ---- the clock in force ----------------------------------------------------

RealClock& GetRealClock() {
  static RealClock real;
  return real;
}

Clock& GetClock() { return g_clock ? *g_clock : GetRealClock(); }

// The real clock is stored as null, so a ScopedClock that puts back what GetClock returned
// restores the default state.
void SetClock(Clock* clock) { g_clock = (clock == &GetRealClock()) ? nullptr : clock; }

}  // namespace vqd
