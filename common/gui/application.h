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

class HeldDelivery;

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
// handler: its dialogs receive nothing but paint and the events the wait
// itself is for. The user's input stays in the window system's queue; the
// rest is held by the layer and handed over, in the order it came, once the
// handler has returned to the event loop (the loop that ran it runs again,
// no wait running): the ticks of these timers that fell due, focus changes
// and window activation, calls posted from other threads (PostToGuiThread),
// presses and text that arrive by other ways (a button pressed through the
// accessibility bus, as a screen reader does, or by its mnemonic; an input
// method's text) and a window system's request to close a window. A modal
// box or dialog that the handler opens after a wait first takes in the
// input the wait left queued, so that the box does not swallow it: a close
// request (the window manager's close box, Esc) is held and reaches its
// window after the box, keys and mnemonics are held as well, and mouse
// clicks on the windows the box blocks go, as they would in the box. A held
// close or key reaches its window only while no modal box blocks it. A box
// that opens inside a wait runs its own loop, which holds nothing: it works
// as anywhere else. Waits on other threads are plain ones. The virtual
// clock's waits on the GUI thread handle the events pending at each of
// their steps the same way (VirtualClock::SetEventLoop, HandlePendingEvents).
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

  // Whether what reaches the program now is held: a wait runs and the event
  // loop at hand is its own (not that of a box opened inside it).
  bool Holding() const;
  // Holds a call for receiver until the handler that waits has returned;
  // false, holding nothing, when no wait holds now.
  bool HoldCall(QObject* receiver, std::function<void()> call);
  // Before a modal box or dialog opens: takes in what the waits of the
  // running handler left in the window system's queue (see above).
  void TakeInputLeftByWaits();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class HeldDelivery;
  using Key = std::pair<vqd::TimerTarget*, int>;
  struct Timer {
    QTimer* timer = nullptr;
    uint64_t generation = 0;  // the run: counts the starts of all timers
  };

  // Something held: an event for its receiver (a copy of the one that
  // came), or a call.
  struct Held {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
    std::function<void()> call;
    bool input = false;  // a close request, a key or a mnemonic: waits for its window to be free
  };

  // A tick of the given run of a timer.
  void Tick(Key key, uint64_t generation);
  void CheckThread(const char* operation) const;
  // The one nested event loop of every wait on the GUI thread, with what
  // is held meanwhile (see above): it runs for ms, or until what arm
  // connects to the loop's quit() ends it earlier (arm must not end it at
  // once). True when it ended before the time was up.
  bool Wait(int64_t ms, const std::function<void(QEventLoop&)>& arm = {});
  // A wait's scope: holdLevel is the loop level at which its events are
  // handled.
  void BeginWait(int holdLevel);
  void EndWait();
  void Hold(Held held);
  // Runs at every pass of the event loop: hands over what is held once
  // the handler that waited has returned.
  void ReleaseWhenDue();
  void Release();
  // A held item's turn: delivered, or held again while a wait holds or a
  // modal box blocks its window.
  void Deliver(Held& held);

  std::map<Key, Timer> timers_;
  uint64_t generation_ = 0;
  int waiting_ = 0;              // nested waits running
  std::vector<int> holdLevels_;  // the loop level of each running wait
  int takingInAt_ = -1;          // the loop level of TakeInputLeftByWaits while it runs
  bool waited_ = false;          // a wait ended in a handler that has not returned yet
  int releaseLevel_ = 0;         // what is held goes at this loop level or an outer one
  bool watchingLoop_ = false;
  bool ticksAfterWake_ = false;  // the held ticks go once the nudge of their release has been handled
  bool ticksDue_ = false;        // ... which it has: at the loop's next pass
  std::map<Key, uint64_t> heldTicks_;  // missed periods count once
  std::vector<Held> held_;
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
