// Start-up of a program on the dialog layer, the timers of the real clock
// on the Qt event loop, and the program's icons by resource id.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "common/core/clock.h"

class QEventLoop;
class QTimer;

namespace vqd::gui {

// Window timers of the real clock: one QTimer per (target, id), firing the
// target's OnTimerTick from the event loop. They belong to the GUI thread:
// a call from another thread stops the program with a diagnostic.
//
// Sleeps and descriptor waits of the real clock on the GUI thread (a
// handler waiting for a device) keep the windows painted: the event loop
// runs for the wait's duration without user input, and the ticks of these
// timers that fall due meanwhile are held and delivered once the handler
// has returned to the event loop, so that a tick never runs inside a
// handler's wait. Waits on other threads are plain ones. The virtual
// clock's waits on the GUI thread handle the events pending at each of
// their steps the same way (VirtualClock::SetEventLoop).
class QtTimerBackend : public QObject, public vqd::TimerBackend {
  Q_OBJECT
 public:
  explicit QtTimerBackend(QObject* parent = nullptr) : QObject(parent) {}
  ~QtTimerBackend() override;

  void SetTimer(vqd::TimerTarget* target, int id, int64_t periodMs) override;
  void KillTimer(vqd::TimerTarget* target, int id) override;
  void KillAllTimers(vqd::TimerTarget* target) override;
  bool Sleep(int64_t ms) override;
  std::optional<vqd::WaitOutcome> WaitDescriptor(int fd, vqd::DescriptorEvent event, int64_t timeoutMs) override;
  void HandlePendingEvents() override;
  bool Running(vqd::TimerTarget* target, int id) const { return timers_.count({target, id}) != 0; }

 private:
  void Tick(vqd::TimerTarget* target, int id);
  void CheckThread(const char* operation) const;
  // A handler's wait: the event loop runs nested, without user input, until
  // what end() connects quits it (with no end: what is pending now, once);
  // the ticks that fall due meanwhile are held until the outermost wait has
  // ended.
  void WaitInEventLoop(const std::function<void(QEventLoop&)>& end);

  std::map<std::pair<vqd::TimerTarget*, int>, QTimer*> timers_;
  int sleeping_ = 0;
  std::set<std::pair<vqd::TimerTarget*, int>> held_;
};

// Called by a program's main right after constructing its QApplication:
// installs the Qt timers into the real clock, puts numbers back into the C
// locale (QApplication takes the user's; a ru_RU desktop would otherwise
// write "3,125"), keeps Qt from quitting on its own when windows close (the
// program ends when its main dialog's modal run returns), chooses one
// widget style on every desktop, and records the program's name for the
// captions of the framework's messages.
void InitApplication(const QString& programName = QString());

// The backend installed by InitApplication (nullptr before).
QtTimerBackend* ApplicationTimers();

// Icons by resource id (the main dialogs' icon 128, the about boxes'
// static icon).
void RegisterIcon(int id, const QIcon& icon);
QIcon LoadIcon(int id);

}  // namespace vqd::gui
