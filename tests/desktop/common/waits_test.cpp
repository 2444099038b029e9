// A handler that waits on the GUI thread, on a real desktop and the real
// clock: nothing else of the program runs inside it, whichever way the
// input comes, and the timers' ticks that fall due meanwhile never reach a
// timer started again since.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/gui/dialog.h"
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
    });
  }
  void OnWait() {
    log.push_back("wait begins");
    GetClock().SleepMs(kWaitMs);
    log.push_back("wait ends");
  }
  void OnGo() { log.push_back("go"); }
  void OnRadio() { log.push_back("radio"); }
  void OnEditChange() { log.push_back("text"); }

  std::vector<std::string> log;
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
