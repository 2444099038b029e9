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

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/gui/controls.h"
#include "common/gui/dialog.h"
#include "tests/desktop/support/x_input.h"
#include "tests/support/gui_test_util.h"

namespace vqd::test {

// Generous: a loaded machine may take a while to map a window.
inline constexpr int kWindowWaitMs = 5000;

class DesktopTest : public ::testing::Test {
 protected:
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

  // Every shown drop-down list of the dialog, in template order, opened
  // with a click and an item clicked: the dialog stays open and the list
  // keeps the item. The item is the first one that is not selected, or the
  // one `items` names for the list where the program would choose another
  // in its place. Lists the dialog keeps disabled are enabled first, as the
  // program does for a device that has them all. The ids of the lists
  // used.
  std::vector<int> ChooseInEveryList(vqd::gui::Dialog& d, const std::map<int, QString>& items = {}) {
    std::vector<int> used;
    for (QWidget* w : d.Controls()) {
      auto* c = qobject_cast<vqd::gui::ComboBox*>(w);
      if (!c || c->isHidden()) continue;
      const int id = d.IdOf(c);
      d.EnableWindow(id, true);
      const auto named = items.find(id);
      const int item = named != items.end() ? c->FindStringExact(-1, named->second) : c->currentIndex() == 0 ? 1 : 0;
      EXPECT_EQ(ChooseWithMouse(c, item), "") << id;
      EXPECT_TRUE(d.isVisible()) << id;
      used.push_back(id);
    }
    return used;
  }

  // A dialog and what Enter does in it, pressed with the focus on one of
  // its controls: the result it ends with, 0 when it stays open, kCloses
  // when it closes with a result nobody looks at. Esc always cancels.
  static constexpr int kCloses = -1;
  struct EnterCase {
    const char* name;
    std::function<std::unique_ptr<vqd::gui::Dialog>()> make;
    int focus;
    int enterResult;
  };
  void ExpectEnterAndEsc(const std::vector<EnterCase>& cases) {
    for (const EnterCase& c : cases) {
      SCOPED_TRACE(c.name);
      for (const unsigned long key : {XK_Return, XK_Escape}) {
        std::unique_ptr<vqd::gui::Dialog> d = c.make();
        d->Create();
        ASSERT_TRUE(ShowActive(d.get()));
        d->SetItemFocus(c.focus);
        input.Key(key);
        const int expected = key == XK_Escape ? vqd::gui::IDCANCEL : c.enterResult;
        const char* pressed = key == XK_Return ? "Enter" : "Esc";
        if (expected == 0) {
          EXPECT_TRUE(d->isVisible()) << pressed;
        } else {
          EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, kWindowWaitMs)) << pressed;
        }
        if (expected != kCloses) {
          EXPECT_EQ(d->result(), expected) << pressed;
        }
      }
    }
  }

  XInput input;
};

}  // namespace vqd::test
