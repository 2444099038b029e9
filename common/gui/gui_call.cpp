#include "common/gui/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "common/gui/application.h"

namespace vqd::gui {

namespace {

// How often a waiting caller looks at its abandon flag and at the receiver.
constexpr auto kLookAgain = std::chrono::milliseconds(10);

struct CallState {
  std::mutex mutex;
  std::condition_variable done;
  bool started = false;
  bool finished = false;
  bool cancelled = false;
};

// Runs a call that arrived on the GUI thread, unless a wait holds it (it
// then runs once the waiting handler has returned).
void RunOrHold(QObject* receiver, std::function<void()> fn) {
  if (QtTimerBackend* held = ApplicationTimers(); held && held->HoldCall(receiver, fn)) return;
  fn();
}

}  // namespace

void PostToGuiThread(QObject* receiver, std::function<void()> fn) {
  if (!receiver || !QCoreApplication::instance()) return;
  QMetaObject::invokeMethod(receiver, [receiver, fn = std::move(fn)] { RunOrHold(receiver, fn); }, Qt::QueuedConnection);
}

GuiCallResult CallOnGuiThread(QObject* receiver, std::function<void()> fn, const std::atomic<bool>* abandon) {
  if (!receiver || !QCoreApplication::instance() || QCoreApplication::closingDown()) return GuiCallResult::NoGui;
  if (QThread::currentThread() == receiver->thread()) {
    fn();
    return GuiCallResult::Done;
  }
  auto state = std::make_shared<CallState>();
  QPointer<QObject> guard(receiver);
  auto run = [state, fn = std::move(fn)] {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->cancelled) return;
      state->started = true;
    }
    fn();
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished = true;
    state->done.notify_all();
  };
  QMetaObject::invokeMethod(receiver, [receiver, run = std::move(run)] { RunOrHold(receiver, run); },
                            Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    if (state->done.wait_for(lock, kLookAgain, [&] { return state->finished; })) return GuiCallResult::Done;
    if (state->started) continue;  // it runs now: its end is near
    const bool abandoned = abandon && abandon->load();
    if (abandoned || guard.isNull() || QCoreApplication::closingDown()) {
      state->cancelled = true;
      return abandoned ? GuiCallResult::Abandoned : GuiCallResult::NoGui;
    }
  }
}

}  // namespace vqd::gui
