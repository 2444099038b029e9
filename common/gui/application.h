// Start-up of a program on the dialog layer, the timers of the real clock
// on the Qt event loop, and the program's icons by resource id.
#pragma once

#include <QEvent>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/core/clock.h"

class QEventLoop;
class QTimer;

namespace vqd::gui {

// Window timers of the real clock: one QTimer per (target, id), firing the
// target's OnTimerTick from the event loop. They belong to the GUI thread:
// a call from another thread stops the program with a diagnostic. Each
// start of a timer (SetTimer, also on a running one) is a run of its own,
// which waits its whole period for its first tick; a tick of an earlier run
// that is still on its way never reaches it.
//
// Waits on the GUI thread (a handler's sleep on the real clock, or its wait
// for a device's descriptor) run the event loop, so that the windows keep
// painting, while nothing else of the program runs inside the waiting
// handler: the user's input stays in the
// window system's queue, the ticks of these timers that fall due are held,
// and so are the presses and text that arrive by other ways (a button
// pressed through the accessibility bus, as a screen reader does, or by
// its mnemonic; an input method's text); all of it reaches the program
// once the handler has returned to the event loop. Waits on other threads
// are plain ones. The virtual clock's waits on the GUI thread handle the
// events pending at each of their steps the same way
// (VirtualClock::SetEventLoop, HandlePendingEvents).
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Key = std::pair<vqd::TimerTarget*, int>;
  struct Timer {
    QTimer* timer = nullptr;
    uint64_t generation = 0;  // the run: counts the starts of all timers
  };

  // A tick of the given run of a timer.
  void Tick(Key key, uint64_t generation);
  void CheckThread(const char* operation) const;
  // The one nested event loop of every wait on the GUI thread, with what
  // is held meanwhile (see above): it runs for ms, or until what arm
  // connects to the loop's quit() ends it earlier (arm must not end it at
  // once). True when it ended before the time was up.
  bool Wait(int64_t ms, const std::function<void(QEventLoop&)>& arm = {});
  // What a wait holds, for the scope of one: the outermost hands it over.
  void BeginWait();
  void EndWait();
  // Hands over what was held while the waits ran.
  void ReleaseHeld();

  std::map<Key, Timer> timers_;
  uint64_t generation_ = 0;
  int waiting_ = 0;  // nested waits running
  std::map<Key, uint64_t> heldTicks_;  // missed periods count once
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> heldInput_;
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
