// Helpers for the dialog tests: user actions that Qt has no direct call
// for; the temporary folder and environment helpers of scoped_env.h.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "common/gui/controls.h"
#include "tests/support/scoped_env.h"

namespace vqd::test {

// The user chooses an item of a drop-down list (raises its selection
// notification, which SetCurSel does not).
inline void UserSelect(vqd::gui::ComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// How long a test waits for a window to be shown or to take the focus.
// Generous: a loaded machine may take a while to map a window on a real X
// server.
inline constexpr int kWindowWaitMs = 5000;

// Shows a window and waits until it is the active one, so that focus
// changes send their focus events.
inline bool ShowActive(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
  return QTest::qWaitForWindowActive(w, kWindowWaitMs);
}

}  // namespace vqd::test
