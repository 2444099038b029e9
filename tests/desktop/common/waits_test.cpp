// A handler that waits on the GUI thread, on a real desktop and the real
// clock: nothing else of the program runs inside it, whichever way the
// input comes, focus changes and calls posted from other threads wait for
// it, a close asked for meanwhile comes after it (after its message box
// too), and the timers' ticks that fall due meanwhile never reach a timer
// started again since.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/core/clock.h"
#include "common/gui/dialog.h"
#include "common/gui/gui_call.h"
#include "tests/desktop/support/desktop_fixture.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;

enum : int { kGo = 100, kRadio = 101, kEdit = 102, kWait = 103 };

constexpr int64_t kWaitMs = 600;

DialogTemplate WaitTemplate() {
  DialogTemplate t;
  t.id = 900;
  t.caption = QStringLiteral("Waits");
  t.cx = 150;
  t.cy = 70;
  t.controls = {
      {kGo, ControlKind::PushButton, "&Go", 10, 10, 50, 14},
      {kRadio, ControlKind::Radio, "Radio", 10, 30, 50, 10, kGroup},
      {kEdit, ControlKind::Edit, "", 10, 45, 60, 12},
      {kWait, ControlKind::PushButton, "Wait", 80, 10, 50, 14},
  };
  return t;
}

// A dialog whose "Wait" handler sleeps on the real clock; the handlers
// write down when they run.
class WaitDlg : public Dialog {
 public:
  WaitDlg() : Dialog(WaitTemplate()) {
    AddMessageMap<WaitDlg>({
        {kWait, BN_CLICKED, &WaitDlg::OnWait},
        {kGo, BN_CLICKED, &WaitDlg::OnGo},
        {kRadio, BN_CLICKED, &WaitDlg::OnRadio},
        {kEdit, EN_CHANGE, &WaitDlg::OnEditChange},
        {kEdit, EN_KILLFOCUS, &WaitDlg::OnEditKillFocus},
        {kEdit, EN_SETFOCUS, &WaitDlg::OnEditSetFocus},
    });
  }
  // Waits as a transaction does; then tells its outcome in a message box
  // when asked to.
  void OnWait() {
    log.push_back("wait begins");
    GetClock().SleepMs(kWaitMs);
    log.push_back("wait ends");
    if (tellAfterWait) log.push_back(MessageBox(QStringLiteral("Готово")) == IDOK ? "told" : "?");
  }
  void OnGo() { log.push_back("go"); }
  void OnRadio() { log.push_back("radio"); }
  void OnEditChange() { log.push_back("text"); }
  void OnEditKillFocus() { Note("kill focus"); }
  void OnEditSetFocus() { Note("set focus"); }
  void OnCancel() override {
    Note("cancel");
    Dialog::OnCancel();
  }
  // A handler that runs inside a wait runs in the wait's nested loop.
  void Note(const std::string& what) {
    log.push_back(what);
    if (QThread::currentThread()->loopLevel() > handlerLevel) log.back() += " inside a wait";
  }

  std::vector<std::string> log;
  bool tellAfterWait = false;
  int handlerLevel = 0;  // the loop level the test's handlers run at
};

// Presses as the accessibility bus brings them: the bridge calls the
// button's action.
void PressThroughAccessibility(QWidget* w) {
  QAccessibleActionInterface* action = QAccessible::queryAccessibleInterface(w)->actionInterface();
  action->doAction(QAccessibleActionInterface::pressAction());
}

class WaitsDesktop : public DesktopTest {};

TEST_F(WaitsDesktop, InputDuringAHandlersWaitReachesTheProgramAfterIt) {
  WaitDlg dlg;
  dlg.Create();
  ASSERT_TRUE(ShowActive(&dlg));
  struct Case {
    const char* what;
    std::function<void()> input;
    const char* handler;
  };
  const Case cases[] = {
      {"a button pressed through the accessibility bus", [&] { PressThroughAccessibility(dlg.Item(kGo)); }, "go"},
      {"a radio button pressed through the accessibility bus", [&] { PressThroughAccessibility(dlg.Item(kRadio)); },
       "radio"},
      {"a click with the mouse", [&] { input.Click(dlg.Item(kGo)); }, "go"},
      {"the button's mnemonic", [&] { input.Key(XK_g, {XK_Alt_L}); }, "go"},
      {"an input method's text",
       [&] {
         QInputMethodEvent commit;
         commit.setCommitString(QStringLiteral("5"));
         QCoreApplication::sendEvent(dlg.Item(kEdit), &commit);
       },
       "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.Edit(kEdit)->clear();
    QTest::qWait(50);
    dlg.log.clear();
    // The input comes while the handler waits; the test's input must not
    // run an event loop of its own there.
    input.SetSettling(false);
    QTimer::singleShot(150, &dlg, c.input);
    dlg.SendCommand(kWait, BN_CLICKED);
    input.SetSettling(true);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"wait begins", "wait ends"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.log.size() == 3; }, kWindowWaitMs));
    EXPECT_EQ(dlg.log.back(), c.handler);
  }
}

// Starts the "Wait" handler as a click does; `during` runs while it waits
// (the test's input then sends without running an event loop of its own).
void RunWait(WaitDlg& dlg, XInput& input, const std::function<void()>& during) {
  input.SetSettling(false);
  QTimer::singleShot(150, &dlg, during);
  dlg.SendCommand(kWait, BN_CLICKED);
  input.SetSettling(true);
}

// Focus that leaves the dialog for another window while a handler waits,
// and comes back in another wait, reaches the dialog's handlers after each
// wait: a field's kill-focus handler (which takes the fields in, or asks
// about a bad one) never runs in the middle of a transaction.
TEST_F(WaitsDesktop, FocusChangesDuringAWaitReachTheDialogAfterIt) {
  WaitDlg dlg;
  dlg.Create();
  QWidget other;
  other.setWindowTitle(QStringLiteral("Another window"));
  other.resize(200, 100);
  ASSERT_TRUE(ShowFocused(&other));
  ASSERT_TRUE(ShowFocused(&dlg));
  dlg.SetItemFocus(kEdit);
  ASSERT_EQ(FocusIsOn(dlg.Edit(kEdit)), "");
  QTest::qWait(50);
  dlg.log.clear();

  RunWait(dlg, input, [&] { other.activateWindow(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.log.size() == 3; }, kWindowWaitMs));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"wait begins", "wait ends", "kill focus"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, kWindowWaitMs));

  dlg.log.clear();
  RunWait(dlg, input, [&] { dlg.activateWindow(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.log.size() == 3; }, kWindowWaitMs));
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"wait begins", "wait ends", "set focus"}));
  EXPECT_EQ(FocusIsOn(dlg.Edit(kEdit)), "");
}

// A worker thread's call posted while the handler waits runs after it; the
// message box it opens then works with the mouse, a mnemonic and Enter. A
// box opened inside a wait (by something that runs there) works too.
TEST_F(WaitsDesktop, APostedCallRunsAfterTheWaitAndItsBoxWorks) {
  WaitDlg dlg;
  dlg.Create();
  ASSERT_TRUE(ShowFocused(&dlg));
  const auto openBox = [&dlg] {
    dlg.Note("box");
    QMessageBox box(&dlg);
    box.setText(QStringLiteral("Буфер обмена пуст"));
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    dlg.log.push_back(box.clickedButton() == yes ? "yes" : box.clickedButton() ? "no" : "none");
  };
  struct Case {
    const char* answer;
    std::function<void(QDialog*)> press;
    const char* result;
  };
  const Case cases[] = {
      {"a click", [&](QDialog* box) { ClickButton(box, QStringLiteral("&No")); }, "no"},
      {"the mnemonic", [&](QDialog*) { input.Key(XK_n, {XK_Alt_L}); }, "no"},
      {"Enter", [&](QDialog*) { input.Key(XK_Return); }, "yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dlg.log.clear();
    AnswerNextModal(c.press);
    RunWait(dlg, input, [&] { std::thread([&] { PostToGuiThread(&dlg, openBox); }).join(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.log.size() == 4; }, 2 * kWindowWaitMs));
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"wait begins", "wait ends", "box", c.result}));
  }
  SCOPED_TRACE("a box opened inside the wait, answered with its mnemonic");
  dlg.log.clear();
  AnswerNextModal([&](QDialog*) { input.Key(XK_n, {XK_Alt_L}); });
  RunWait(dlg, input, openBox);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"wait begins", "box inside a wait", "no", "wait ends"}));
}

// The window manager's close box and Esc, used while a handler waits, close
// the dialog once the handler has returned: after the message box it shows
// at its end when it shows one (the box is answered and works meanwhile).
TEST_F(WaitsDesktop, ACloseDuringAWaitClosesAfterTheHandler) {
  struct Case {
    const char* what;
    bool box;
    bool esc;
  };
  for (const Case c : {Case{"close box", false, false}, Case{"close box, then a message box", true, false},
                       Case{"Esc", false, true}, Case{"Esc, then a message box", true, true}}) {
    SCOPED_TRACE(c.what);
    WaitDlg dlg;
    dlg.Create();
    ASSERT_TRUE(ShowFocused(&dlg));
    // On a button: the edit would note the box's taking the focus.
    dlg.SetItemFocus(kGo);
    ASSERT_EQ(FocusIsOn(dlg.Item(kGo)), "");
    dlg.log.clear();
    dlg.tellAfterWait = c.box;
    if (c.box) AnswerNextModal([&](QDialog*) { input.Key(XK_Return); });
    RunWait(dlg, input, [&] {
      if (c.esc) input.Key(XK_Escape);
      else input.RequestClose(&dlg);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, kWindowWaitMs));
    EXPECT_EQ(dlg.result(), IDCANCEL);
    std::vector<std::string> expected{"wait begins", "wait ends"};
    if (c.box) expected.push_back("told");
    expected.push_back("cancel");
    EXPECT_EQ(dlg.log, expected);
  }
}

struct TickTimes : vqd::TimerTarget {
  void OnTimerTick(int) override { at.push_back(GetClock().NowMs()); }
  std::vector<int64_t> at;
};

// Mirtal's hold of the service mode, timer 3, pressed "Проверка" shortly
// before it ran out: its tick fell due in the handler's waits, and the
// handler then started the timer again.
TEST_F(WaitsDesktop, ATickHeldDuringAWaitNeverReachesTheTimerStartedAgain) {
  constexpr int64_t kPeriodMs = 1500;
  for (const bool killedFirst : {true, false}) {
    SCOPED_TRACE(killedFirst ? "killed and started again" : "started again");
    Clock& clock = GetClock();
    TickTimes timer;
    clock.SetTimer(&timer, 3, 100);
    clock.SleepMs(300);  // its tick falls due in here and is held
    EXPECT_TRUE(timer.at.empty());
    if (killedFirst) clock.KillTimer(&timer, 3);
    const int64_t restart = clock.NowMs();
    clock.SetTimer(&timer, 3, kPeriodMs);
    // The held tick would arrive at once; the new run's first tick comes
    // after its whole period.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer.at.empty(); }, 10000));
    EXPECT_GE(timer.at.front() - restart, kPeriodMs - 100);
    clock.KillTimer(&timer, 3);
  }
}

}  // namespace
}  // namespace vqd::test
