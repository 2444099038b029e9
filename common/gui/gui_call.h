// Handing a call from a worker thread to the GUI thread.
//
// PostToGuiThread queues the call and returns at once (a posted message).
// CallOnGuiThread waits until the GUI thread has run it (a sent message),
// with the guards a sent message lacks: called on the GUI thread itself it
// runs the call at once instead of waiting for itself, and it gives up
// waiting, and the call is then never run, when the receiver or the
// application goes away or when the caller's abandon flag is raised, so that
// a GUI thread that is busy waiting for the worker (Stop joining it) cannot
// deadlock with it.
//
// A call that reaches the GUI thread while a handler there waits for a
// device is held with the rest of what the wait holds and runs, in the order
// the calls came, once the handler has returned (application.h).
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

namespace vqd::gui {

// Queues fn to run on receiver's thread; dropped when receiver is destroyed
// before it runs.
void PostToGuiThread(QObject* receiver, std::function<void()> fn);

enum class GuiCallResult {
  Done,       // fn has run on the GUI thread (or at once on the GUI thread itself)
  Abandoned,  // the abandon flag was raised first: fn will not run
  NoGui,      // no application, the receiver is gone or the application is closing: fn will not run
};

// Runs fn on receiver's thread and waits for it (see above). abandon may be
// nullptr.
GuiCallResult CallOnGuiThread(QObject* receiver, std::function<void()> fn,
                              const std::atomic<bool>* abandon = nullptr);

}  // namespace vqd::gui
