#include "common/core/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vqd {

namespace {

// Days since 1970-01-01 for a proleptic Gregorian date (H. Hinnant's
// algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

Clock* g_clock = nullptr;

}  // namespace

int64_t UtcToEpochMs(const UtcTime& t) {
  const int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.millisecond;
}

UtcTime EpochMsToUtc(int64_t ms) {
  int64_t days = ms / 86400000LL;
  int64_t rest = ms % 86400000LL;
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

// ---- RealClock -------------------------------------------------------------

int64_t RealClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::SleepMs(int64_t ms) {
  if (ms > 0 && backend_ && backend_->Sleep(ms)) return;
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  else std::this_thread::yield();
}

UtcTime RealClock::UtcNow() {
  using namespace std::chrono;
  return EpochMsToUtc(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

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

VirtualClock::VirtualClock(int64_t startMs) : now_(startMs) {
  // 2025-01-01 12:00:00 UTC unless the test sets another time.
  UtcTime t;
  t.year = 2025;
  t.month = 1;
  t.day = 1;
  t.hour = 12;
  utcOffsetMs_ = UtcToEpochMs(t) - now_;
}

void VirtualClock::SetUtc(const UtcTime& t) { utcOffsetMs_ = UtcToEpochMs(t) - now_; }

UtcTime VirtualClock::UtcNow() { return EpochMsToUtc(now_ + utcOffsetMs_); }

void VirtualClock::Schedule(int64_t delayMs, std::function<void()> fn) {
  events_.push_back({now_ + std::max<int64_t>(delayMs, 0), seq_++, std::move(fn)});
}

void VirtualClock::RunBackgroundUntil(int64_t t) {
  for (;;) {
    auto it = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (it == events_.end() || it->due > t) break;
    Event ev = std::move(*it);
    events_.erase(it);
    now_ = std::max(now_, ev.due);
    ev.fn();
  }
  now_ = std::max(now_, t);
}

void VirtualClock::SleepMs(int64_t ms) {
  if (ms < 0) ms = 0;
  slept_ += ms;
  RunBackgroundUntil(now_ + ms);
}

void VirtualClock::SetTimer(TimerTarget* target, int id, int64_t periodMs) {
  if (periodMs < 1) periodMs = 1;
  timers_[{target, id}] = Timer{periodMs, now_ + periodMs, ++generation_};
}

void VirtualClock::KillTimer(TimerTarget* target, int id) { timers_.erase({target, id}); }

void VirtualClock::KillAllTimers(TimerTarget* target) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == target) it = timers_.erase(it);
    else ++it;
  }
}

bool VirtualClock::TimerRunning(TimerTarget* target, int id) const {
  return timers_.count({target, id}) != 0;
}

// Fires the earliest event or timer due at or before limit; false when none.
bool VirtualClock::Step(int64_t limit) {
  int64_t evDue = INT64_MAX;
  uint64_t evSeq = 0;
  for (const Event& e : events_) {
    if (e.due < evDue || (e.due == evDue && e.seq < evSeq)) {
      evDue = e.due;
      evSeq = e.seq;
    }
  }
  auto timerIt = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (timerIt == timers_.end() || it->second.due < timerIt->second.due ||
        (it->second.due == timerIt->second.due && it->second.generation < timerIt->second.generation)) {
      timerIt = it;
    }
  }
  const int64_t timerDue = timerIt == timers_.end() ? INT64_MAX : timerIt->second.due;
  if (std::min(evDue, timerDue) > limit) return false;
  if (evDue <= timerDue) {
    RunBackgroundUntil(evDue);
    return true;
  }
  // A timer: move the clock to it (background events on the way fire first),
  // re-arm it as the platform does (missed periods are not queued twice) and
  // deliver the tick.
  RunBackgroundUntil(timerDue);
  TimerTarget* target = timerIt->first.first;
  const int id = timerIt->first.second;
  Timer& tm = timerIt->second;
  tm.due = std::max(tm.due + tm.period, now_ + 1);
  target->OnTimerTick(id);
  return true;
}

void VirtualClock::RunFor(int64_t ms) {
  const int64_t end = now_ + std::max<int64_t>(ms, 0);
  while (Step(end)) {
  }
  RunBackgroundUntil(std::max(end, now_));
}

bool VirtualClock::RunUntil(const std::function<bool()>& pred, int64_t maxMs) {
  const int64_t end = now_ + maxMs;
  if (pred()) return true;
  while (Step(end)) {
    if (pred()) return true;
  }
  RunBackgroundUntil(std::max(end, now_));
  return pred();
}

// ---- the clock in force ----------------------------------------------------

RealClock& GetRealClock() {
  static RealClock real;
  return real;
}

Clock& GetClock() { return g_clock ? *g_clock : GetRealClock(); }

void SetClock(Clock* clock) { g_clock = (clock == &GetRealClock()) ? nullptr : clock; }

}  // namespace vqd
