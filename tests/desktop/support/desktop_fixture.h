// What the interaction tests share: real input (XInput), showing a window
// as the program shows it, and choosing an item of a drop-down list the
// way a user does, with the mouse or with the keyboard.
#pragma once

#include <X11/keysym.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

#include "common/gui/controls.h"
#include "common/gui/dialog.h"
#include "tests/desktop/support/x_input.h"

namespace vqd::test {

// Generous: a loaded machine may take a while to map a window.
inline constexpr int kWindowWaitMs = 5000;

class DesktopTest : public ::testing::Test {
 protected:
  // Shows a top-level window and waits until it is the active one, with
  // the keyboard focus in it.
  static bool ShowActive(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, kWindowWaitMs);
  }

  // Whether the drop-down list of a combo box is open.
  static bool ListOpen(const vqd::gui::ComboBox* c) { return c->view()->isVisible(); }

  // Opens the list of a combo with a click and clicks item `index`. An
  // empty result when the list opened and closed again with that item
  // chosen, else what went wrong.
  std::string ChooseWithMouse(vqd::gui::ComboBox* c, int index) {
    input.Click(c);
    if (!QTest::qWaitFor([&] { return ListOpen(c); }, kWindowWaitMs)) return "the list did not open";
    QAbstractItemView* view = c->view();
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    // An open list takes no click within the double-click time (the
    // release of the click that opened it).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The middle of the item's row (an item may be wider than the list).
    input.Click(view->viewport(), QPoint(view->viewport()->width() / 2, view->visualRect(item).center().y()));
    if (!QTest::qWaitFor([&] { return !ListOpen(c); }, kWindowWaitMs)) return "the list did not close";
    if (c->currentIndex() != index) return "item " + std::to_string(c->currentIndex()) + " chosen";
    return {};
  }

  // The same with the keyboard: Alt+Down opens the list of the combo that
  // has the focus, the arrow keys move to the item, Enter chooses it.
  std::string ChooseWithKeys(vqd::gui::ComboBox* c, int index) {
    c->setFocus(Qt::TabFocusReason);  // where Tab brings the user
    if (!QTest::qWaitFor([&] { return c->hasFocus(); }, kWindowWaitMs)) return "the combo took no focus";
    input.Key(XK_Down, {XK_Alt_L});
    if (!QTest::qWaitFor([&] { return ListOpen(c); }, kWindowWaitMs)) return "the list did not open";
    for (int at = c->view()->currentIndex().row(); at != index; at += at < index ? 1 : -1)
      input.Key(at < index ? XK_Down : XK_Up);
    input.Key(XK_Return);
    if (!QTest::qWaitFor([&] { return !ListOpen(c); }, kWindowWaitMs)) return "the list did not close";
    if (c->currentIndex() != index) return "item " + std::to_string(c->currentIndex()) + " chosen";
    return {};
  }

  XInput input;
};

// An item other than the one selected (the next one, wrapping).
inline int OtherItem(const vqd::gui::ComboBox* c) { return (c->currentIndex() + 1) % c->count(); }

}  // namespace vqd::test
