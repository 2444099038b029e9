#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <thread>

#include "common/core/clock.h"
#include "common/gui/application.h"
#include "common/gui/scripted_ui.h"
#include "tests/common/gui/test_dialog.h"
#include "tests/support/gui_test_util.h"

namespace vqd::gui::test {
namespace {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { dlg.Create(); }
  ScriptedUi ui;
  ScopedUi scope{&ui};
  TestDlg dlg;
};

TEST_F(DialogTest, CreatesEveryControlAtItsTemplatePlace) {
  const DialogUnits& u = dlg.Units();
  EXPECT_EQ(dlg.size(), QSize(u.X(220), u.Y(150)));
  EXPECT_EQ(dlg.windowTitle(), "Test");
  for (const ControlEntry& ctl : dlg.Template().controls) {
    if (ctl.id == IDC_STATIC) continue;
    QWidget* w = dlg.Item(ctl.id);
    ASSERT_NE(w, nullptr) << ctl.id;
    EXPECT_EQ(dlg.IdOf(w), ctl.id);
    const QRect r = u.Rect(ctl.x, ctl.y, ctl.cx, ctl.cy);
    EXPECT_EQ(w->pos(), r.topLeft()) << ctl.id;
    EXPECT_EQ(w->width(), r.width()) << ctl.id;
    // A closed drop-down list is as high as its font needs.
    if (ctl.kind != ControlKind::DropList) {
      EXPECT_EQ(w->height(), r.height()) << ctl.id;
    }
  }
  EXPECT_NE(dlg.Edit(kText), nullptr);
  EXPECT_NE(dlg.Combo(kCombo), nullptr);
  EXPECT_NE(dlg.List(kList), nullptr);
  EXPECT_NE(dlg.Progress(kProgress), nullptr);
  EXPECT_NE(dlg.IpAddress(kIp), nullptr);
  EXPECT_EQ(dlg.Spin(kSpin)->GetBuddy(), dlg.Edit(kByte));
  EXPECT_EQ(dlg.Edit(kCombo), nullptr);  // another kind
  EXPECT_EQ(dlg.Item(12345), nullptr);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.Item(kCheck)));
  EXPECT_EQ(dlg.Controls().size(), dlg.Template().controls.size());

  EXPECT_FALSE(dlg.IsWindowVisible(kHiddenLabel));
  EXPECT_TRUE(dlg.IsWindowVisible(kLabel));
  EXPECT_FALSE(dlg.IsWindowEnabled(kLabel));
  EXPECT_TRUE(dlg.IsWindowEnabled(kText));
  EXPECT_EQ(dlg.Combo(kCombo)->GetCount(), 4);
  EXPECT_EQ(dlg.Combo(kCombo)->GetCurSel(), -1);
  EXPECT_EQ(dlg.GetDlgItemText(kGo), "Go");
  EXPECT_EQ(dlg.inits, 1);
}

TEST_F(DialogTest, NotificationsReachTheirHandlers) {
  dlg.Button(kGo)->click();
  EXPECT_EQ(dlg.goes, 1);

  // The platform's edit reports every text it is given, also an equal one.
  const int before = dlg.textChanges;
  dlg.SetDlgItemText(kText, "abc");
  dlg.SetDlgItemText(kText, "abc");
  EXPECT_EQ(dlg.textChanges, before + 2);
  // Data exchange raises nothing.
  dlg.text = "xyz";
  dlg.UpdateData(false);
  EXPECT_EQ(dlg.GetDlgItemText(kText), "xyz");
  EXPECT_EQ(dlg.textChanges, before + 2);

  // Only the user's choice is a selection change.
  dlg.Combo(kCombo)->SetCurSel(1);
  EXPECT_EQ(dlg.comboChanges, 0);
  vqd::test::UserSelect(dlg.Combo(kCombo), 2);
  EXPECT_EQ(dlg.comboChanges, 1);

  Notification n;
  n.id = kList;
  n.code = NM_DBLCLK;
  n.item = 3;
  dlg.SendNotify(n);
  EXPECT_EQ(dlg.doubleClicks, std::vector<int>{3});
}

TEST_F(DialogTest, ARadioClickClearsOnlyItsOwnGroup) {
  dlg.CheckDlgButton(kRadioA, 1);
  dlg.CheckDlgButton(kRadioD, 1);
  dlg.Button(kRadioB)->click();
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioA), 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioB), 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioD), 1);
  // A click on the checked radio keeps it checked.
  dlg.Button(kRadioB)->click();
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioB), 1);
}

TEST_F(DialogTest, EnterRunsOnOkWithoutClosingEscCancels) {
  ASSERT_TRUE(vqd::test::ShowActive(&dlg));
  dlg.GotoDlgCtrl(kText);
  QTest::keyClick(dlg.Edit(kText), Qt::Key_Return);
  EXPECT_EQ(dlg.oks, 1);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);

  // A focused push button takes Enter itself.
  dlg.SetItemFocus(kGo);
  QTest::keyClick(dlg.Item(kGo), Qt::Key_Return);
  EXPECT_EQ(dlg.goes, 1);
  EXPECT_EQ(dlg.oks, 1);

  // Another default button.
  dlg.SetDefID(kGo);
  QTest::keyClick(dlg.Edit(kText), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(dlg.goes, 2);

  QTest::keyClick(dlg.Edit(kText), Qt::Key_Escape);
  EXPECT_EQ(dlg.cancels, 1);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDCANCEL);
}

TEST_F(DialogTest, CloseBoxAndCloseCommandGoToOnCancel) {
  ASSERT_TRUE(vqd::test::ShowActive(&dlg));
  dlg.close();
  EXPECT_EQ(dlg.cancels, 1);
  EXPECT_FALSE(dlg.isVisible());

  dlg.OnSysCommand(SC_CLOSE, 0);
  EXPECT_EQ(dlg.cancels, 2);
  dlg.OnSysCommand(IDM_ABOUTBOX, 0);  // no about entry in the base
  EXPECT_EQ(dlg.cancels, 2);
}

TEST_F(DialogTest, KillFocusOfAnEditAndSetFocusOfACombo) {
  ASSERT_TRUE(vqd::test::ShowActive(&dlg));
  dlg.SetItemFocus(kText);
  dlg.SetItemFocus(kCombo);
  EXPECT_EQ(dlg.textKillFocus, 1);
  EXPECT_EQ(dlg.comboFocus, 1);
  EXPECT_EQ(dlg.GetFocusId(), kCombo);
}

TEST_F(DialogTest, EnableCallsShareOneStateAndAreToldApart) {
  EXPECT_EQ(dlg.LastEnableChange(kText), EnableSource::Template);
  dlg.EnableByStyle(kText, false);
  EXPECT_FALSE(dlg.IsWindowEnabled(kText));
  EXPECT_EQ(dlg.LastEnableChange(kText), EnableSource::Style);
  dlg.EnableWindow(kText, true);
  EXPECT_TRUE(dlg.IsWindowEnabled(kText));
  EXPECT_EQ(dlg.LastEnableChange(kText), EnableSource::Window);
  dlg.EnableWindow(kLabel, true);
  EXPECT_TRUE(dlg.Item(kLabel)->isEnabled());
  dlg.ShowWindow(kHiddenLabel, SW_SHOW);
  EXPECT_TRUE(dlg.IsWindowVisible(kHiddenLabel));
}

TEST_F(DialogTest, MessageBoxesGoThroughTheSeam) {
  SetProgramName(QStringLiteral("Prog"));
  ui.answers.push_back(IDCANCEL);
  EXPECT_EQ(dlg.MessageBox(QStringLiteral("Нет данных"), QStringLiteral("Ошибка"), MB_OKCANCEL | MB_ICONEXCLAMATION),
            IDCANCEL);
  EXPECT_EQ(dlg.MessageBox(QStringLiteral("text")), IDOK);
  EXPECT_EQ(dlg.MessageBox("Запись данных прошла успешно", "ОK", MB_ICONINFORMATION), IDOK);
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[2].caption, "ОK");
  EXPECT_EQ(ui.messages[2].Icon(), MB_ICONINFORMATION);
  EXPECT_EQ(ui.messages[0].caption, "Ошибка");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(ui.messages[0].Buttons(), MB_OKCANCEL);
  EXPECT_EQ(ui.messages[1].caption, "Prog");  // no caption: the program's name
  EXPECT_EQ(ui.messages[1].Icon(), 0u);
  SetProgramName(QString());
}

TEST(DialogModal, DoModalRunsInitialisationThenTheSeam) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  TestDlg dlg;
  dlg.text = "init";
  ui.onModal = [](Dialog& d) {
    auto& t = static_cast<TestDlg&>(d);
    EXPECT_EQ(t.inits, 1);
    EXPECT_EQ(t.destroys, 0);
    EXPECT_EQ(t.GetDlgItemText(kText), "init");
    t.SetDlgItemText(kText, "typed");
    t.closeOnOk = true;
    t.Button(IDOK)->click();  // OnOK takes the controls and ends with IDOK
    return t.result();
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.destroys, 1);  // the window went away with the run
  EXPECT_EQ(dlg.text, "typed");
  ASSERT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(ui.modals[0].templateId, 500);
  EXPECT_EQ(ui.modals[0].caption, "Test");

  // A second run starts from fresh controls and initialises again.
  ui.onModal = nullptr;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.inits, 2);
  EXPECT_EQ(dlg.destroys, 2);
  EXPECT_EQ(dlg.GetDlgItemText(kText), "typed");
}

TEST(DialogModal, FileDialogsAreRecordedAndAnswered) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  ui.fileAnswers.push_back(QStringLiteral("/tmp/VQD_1XX.dat"));
  FileDialogRequest r;
  r.open = false;
  r.fileName = QStringLiteral("VQD_1XX.dat");
  EXPECT_EQ(Ui().FileDialog(nullptr, r), QStringLiteral("/tmp/VQD_1XX.dat"));
  EXPECT_EQ(Ui().FileDialog(nullptr, r), std::nullopt);
  ASSERT_EQ(ui.fileDialogs.size(), 2u);
  EXPECT_FALSE(ui.fileDialogs[0].open);
  EXPECT_EQ(FilterToQt(QStringLiteral("Config (*.dat)|*.dat|All|*.*||")),
            QStringList({QStringLiteral("Config (*.dat)"), QStringLiteral("All (*.*)")}));
}

TEST(DialogTimers, TicksOfTheVirtualClockReachOnTimer) {
  VirtualClock clock;
  ScopedClock scoped(&clock);
  auto dlg = std::make_unique<TestDlg>();
  dlg->SetTimer(1, 3000);
  dlg->SetTimer(2, 50);
  clock.RunFor(160);
  EXPECT_EQ(dlg->ticks, (std::vector<int>{2, 2, 2}));
  dlg->KillTimer(2);
  clock.RunFor(3000);
  EXPECT_EQ(dlg->ticks.back(), 1);
  EXPECT_TRUE(clock.TimerRunning(dlg.get(), 1));
  TimerTarget* target = dlg.get();
  dlg.reset();  // the destructor kills the dialog's timers
  EXPECT_FALSE(clock.TimerRunning(target, 1));
}

TEST(DialogTimers, TheProgramsTimersLiveOnTheEventLoop) {
  QtTimerBackend* timers = ApplicationTimers();
  ASSERT_NE(timers, nullptr);
  TestDlg dlg;
  dlg.SetTimer(3, 9000);  // the real clock by default
  EXPECT_TRUE(timers->Running(&dlg, 3));
  dlg.KillTimer(3);
  EXPECT_FALSE(timers->Running(&dlg, 3));
  dlg.SetTimer(4, 100);
  timers->KillAllTimers(&dlg);
  EXPECT_FALSE(timers->Running(&dlg, 4));
}

// A dialog with a 20 ms timer, and a timer of the event loop that counts
// its ticks: what a handler's wait lets through.
class HandlerWait : public testing::Test {
 protected:
  HandlerWait() {
    QObject::connect(&other, &QTimer::timeout, [this] { ++loopTicks; });
    other.start(10);
    dlg.SetTimer(1, 20);
  }
  ~HandlerWait() override { dlg.KillTimer(1); }
  TestDlg dlg;
  int loopTicks = 0;
  QTimer other;
};

// A handler's wait on the real clock keeps the event loop going (the
// windows paint), while the dialog's own ticks wait until it has returned;
// on another thread it is a plain sleep.
TEST_F(HandlerWait, SleepsOnTheGuiThreadKeepTheLoopGoingAndHoldTheTicks) {
  GetClock().SleepMs(150);
  EXPECT_GE(loopTicks, 2);
  EXPECT_TRUE(dlg.ticks.empty());
  QTest::qWait(10);
  EXPECT_FALSE(dlg.ticks.empty());
  EXPECT_EQ(dlg.ticks.front(), 1);

  const int before = loopTicks;
  std::thread worker([] { GetClock().SleepMs(60); });
  worker.join();
  EXPECT_EQ(loopTicks, before);
}

// Records the clock's time of every paint event a widget gets.
class PaintTimes : public QObject {
 public:
  explicit PaintTimes(Clock& clock) : clock_(clock) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) times.push_back(clock_.NowMs());
    return false;
  }
  std::vector<int64_t> times;

 private:
  Clock& clock_;
};

// A handler's wait for a descriptor on the real clock keeps the event loop
// going (the windows paint) and holds the dialog's ticks, as its sleeps do;
// it ends when the descriptor is ready or the time is up. On another thread
// it is a plain wait.
TEST_F(HandlerWait, DescriptorWaitsOnTheGuiThreadKeepTheLoopGoing) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  QTimer::singleShot(150, [&] { EXPECT_EQ(write(fds[1], "x", 1), 1); });
  EXPECT_EQ(GetClock().WaitDescriptor(fds[0], DescriptorEvent::Readable, 5000), WaitOutcome::Ready);
  EXPECT_GE(loopTicks, 2);
  EXPECT_TRUE(dlg.ticks.empty());
  // Ready at once: no wait at all.
  EXPECT_EQ(GetClock().WaitDescriptor(fds[0], DescriptorEvent::Readable, 5000), WaitOutcome::Ready);
  char c;
  EXPECT_EQ(recv(fds[0], &c, 1, MSG_DONTWAIT), 1);
  EXPECT_EQ(GetClock().WaitDescriptor(fds[0], DescriptorEvent::Readable, 60), WaitOutcome::TimedOut);
  EXPECT_EQ(GetClock().WaitDescriptor(fds[1], DescriptorEvent::Writable, 60), WaitOutcome::Ready);
  QTest::qWait(10);
  EXPECT_FALSE(dlg.ticks.empty());

  const int before = loopTicks;
  std::thread worker([&] {
    EXPECT_EQ(GetClock().WaitDescriptor(fds[0], DescriptorEvent::Readable, 60), WaitOutcome::TimedOut);
  });
  worker.join();
  EXPECT_EQ(loopTicks, before);
  close(fds[0]);
  close(fds[1]);
}

// On the virtual clock with the program's event loop attached, a sleep of
// the GUI thread paints what became due at the moment it did.
TEST(DialogTimers, VirtualWaitsPaintAtTheTimeOfEachEvent) {
  VirtualClock clock;
  ScopedClock scoped(&clock);
  clock.SetEventLoop(ApplicationTimers());
  TestDlg dlg;
  dlg.Create();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QCoreApplication::processEvents();
  PaintTimes painted(clock);
  dlg.installEventFilter(&painted);
  clock.Schedule(200, [&] { dlg.update(); });
  clock.Schedule(600, [&] { dlg.update(); });
  clock.SleepMs(1000);
  EXPECT_EQ(painted.times, (std::vector<int64_t>{200, 600}));
  dlg.removeEventFilter(&painted);
}

TEST(Application, NumbersStayInTheCLocale) {
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(QLocale().toString(3.125), "3.125");
}

}  // namespace
}  // namespace vqd::gui::test

namespace vqd::gui::test {
namespace {

TEST(DialogModal, TheProgramsModalRunEndsWithEsc) {
  TestDlg dlg;  // the real seam: QDialog::exec
  QTimer::singleShot(0, &dlg, [&dlg] {
    EXPECT_TRUE(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.cancels, 1);
  EXPECT_FALSE(dlg.isVisible());
}

TEST(DialogMenu, TheContextMenuOffersTheWindowMenuItems) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  TestDlg dlg;
  dlg.Create();
  ASSERT_TRUE(vqd::test::ShowActive(&dlg));
  dlg.AppendSystemMenuSeparator();
  dlg.AppendSystemMenuItem(IDM_ABOUTBOX, QStringLiteral("&About"));
  QTimer::singleShot(0, &dlg, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) menu->setActiveAction(a);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), dlg.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&dlg, &event);
  EXPECT_EQ(dlg.sysCommands, std::vector<unsigned>{IDM_ABOUTBOX});
}

}  // namespace
}  // namespace vqd::gui::test
