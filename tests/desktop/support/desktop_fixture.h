// What the interaction tests share: real input (XInput), showing a window
// as the program shows it, and choosing an item of a drop-down list the
// way a user does, with the mouse or with the keyboard.
#pragma once

#include <X11/keysym.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/gui/application.h"
#include "common/gui/controls.h"
#include "common/gui/dialog.h"
#include "tests/desktop/support/x_input.h"
#include "tests/support/gui_test_util.h"

namespace vqd::test {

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

  // Shows a window and waits until it has the keyboard focus itself. (Qt
  // counts a window whose parent is active as active already: keys typed
  // before the window system hands the focus over would reach the parent.)
  static bool ShowFocused(QWidget* w) {
    return ShowActive(w) && QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, kWindowWaitMs);
  }

  // Answers the next modal box or dialog as a user does: once one is shown
  // (over whatever modal runs now), `answer` runs with it from within its
  // modal run. The modal must take the focus when it opens (become the
  // active window) and be gone once answered; one still open after a
  // generous wait is closed, so that its run ends, and fails the test.
  void AnswerNextModal(std::function<void(QDialog*)> answer) {
    QWidget* const running = QApplication::activeModalWidget();
    auto* poll = new QTimer(qApp);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowWaitMs);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!modal || modal == running || !modal->isVisible()) {
        if (std::chrono::steady_clock::now() < giveUp) return;
        ADD_FAILURE() << "no modal box or dialog was shown";
        poll->deleteLater();
        return;
      }
      poll->stop();
      poll->deleteLater();
      EXPECT_TRUE(QTest::qWaitFor([&] { return modal->isActiveWindow(); }, kWindowWaitMs))
          << "\"" << modal->windowTitle().toStdString() << "\" did not take the focus";
      const QPointer<QDialog> shown = modal;
      answer(modal);
      QTimer::singleShot(kWindowWaitMs, qApp, [shown] {
        if (!shown || !shown->isVisible()) return;
        ADD_FAILURE() << "\"" << shown->windowTitle().toStdString() << "\" is still open after the answer";
        shown->done(QDialog::Rejected);
      });
    });
    poll->start(20);
  }

  // The text of a message box ("(no message box)" for another dialog).
  static std::string MessageOf(const QDialog* d) {
    const auto* box = qobject_cast<const QMessageBox*>(d);
    return box ? box->text().toStdString() : "(no message box)";
  }

  // Clicks the shown push button of a dialog that carries the text.
  void ClickButton(const QDialog* d, const QString& text) {
    for (const QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == text && b->isVisible()) return input.Click(b);
    ADD_FAILURE() << "no button " << text.toStdString();
  }

  // Where the keyboard focus is: "" when `w` has it in the active window
  // (waiting generously for the window system to hand it over), else
  // where it is instead.
  static std::string FocusIsOn(const QWidget* w) {
    if (QTest::qWaitFor([w] { return w->window()->isActiveWindow() && QApplication::focusWidget() == w; },
                        kWindowWaitMs))
      return {};
    const QWidget* active = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    return std::string("active window: ") + (active ? '"' + active->windowTitle().toStdString() + '"' : "none") +
           ", focus on: " + (focus ? focus->metaObject()->className() : "nothing");
  }

  // A dialog and what Enter does in it, pressed with the focus on one of
  // its controls: the result it ends with, 0 when it stays open, kCloses
  // when it closes with a result nobody looks at. Esc always cancels. A
  // dialog that closes leaves the focus to the window it belongs to.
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
        ASSERT_TRUE(ShowFocused(d.get()));
        d->SetItemFocus(c.focus);
        input.Key(key);

        const int expected = key == XK_Escape ? vqd::gui::IDCANCEL : c.enterResult;
        const char* pressed = key == XK_Return ? "Enter" : "Esc";
        if (expected == 0) {
          EXPECT_TRUE(d->isVisible()) << pressed;
        } else {
          EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }, kWindowWaitMs)) << pressed;
          if (QWidget* owner = d->parentWidget(); owner && owner->window()->isVisible()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return owner->window()->isActiveWindow(); }, kWindowWaitMs))
                << pressed << ": the window the dialog belongs to is not active again";
          }
        }
        if (expected != kCloses) {
          EXPECT_EQ(d->result(), expected) << pressed;
        }
      }
    }
  }

  // Esc in a program's main dialog, with the focus on one of its controls,
  // closes it as cancelled. The user comes back to the main dialog first: a
  // dialog shown on its own before (an about box) belongs to no window.
  void ExpectEscClosesMainDialog(vqd::gui::Dialog& d, int focus) {
    ASSERT_TRUE(ShowFocused(&d));
    d.SetItemFocus(focus);
    input.Key(XK_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, kWindowWaitMs));
    EXPECT_EQ(d.result(), vqd::gui::IDCANCEL);
  }

  // A close asked for while a program's transaction waits for a silent
  // device: the program's main dialog runs modally as in the program;
  // `prepare` runs once it shows, then `start` is clicked, and, closeAfterMs
  // later, as soon as the transaction waits, the window manager's close box
  // (or Esc) is used. The message box the transaction shows at its end, if
  // `box`, is answered with Enter; it must show before the dialog closes.
  // The dialog's result: IDCANCEL when the close took, -1 when the dialog
  // was still open after maxMs (it is then ended).
  int CloseDuringTransaction(vqd::gui::Dialog& d, const std::function<void()>& prepare, int start, bool esc,
                             int closeAfterMs, bool box, int maxMs = 15000) {
    bool boxShown = false;
    QTimer::singleShot(0, &d, [&] {
      if (box) {
        AnswerNextModal([&](QDialog* shown) {
          boxShown = true;
          EXPECT_TRUE(d.isVisible()) << MessageOf(shown);
          input.Key(XK_Return);
        });
      }
      EXPECT_TRUE(QTest::qWaitForWindowActive(&d, kWindowWaitMs));
      prepare();
      input.SetSettling(false);
      input.Click(d.Item(start));
      // The close comes while the transaction waits, closeAfterMs after the
      // click at the earliest.
      QTimer::singleShot(closeAfterMs, &d, [&] {
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
          if (!vqd::gui::ApplicationTimers()->Holding()) return;
          poll->stop();
          if (esc) input.Key(XK_Escape);
          else input.RequestClose(&d);
        });
        poll->start(5);
      });
    });
    QTimer::singleShot(maxMs, &d, [&] {
      if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()); open && open != &d) open->reject();
      d.done(-1);
    });
    const int result = d.DoModal();
    input.SetSettling(true);
    EXPECT_EQ(boxShown, box);
    return result;
  }

  XInput input;
};

}  // namespace vqd::test
