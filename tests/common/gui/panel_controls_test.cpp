// What the display configurators' dialog needs from the layer: range
// prompts in the program's language, push-like radio buttons that Enter
// does not press, and number-only edits.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/gui/data_exchange.h"
#include "common/gui/dialog.h"
#include "common/gui/scripted_ui.h"
#include "tests/support/gui_test_util.h"

namespace vqd::gui::test {
namespace {

// Checks a small dialog that pairs one number-only edit with three push-like radio buttons. The
// fixture creates the dialog and puts a scripted UI in place, which records message boxes for the
// tests to read. Values travel from the controls to the members through UpdateData(true), which
// runs DoDataExchange and its range check. The tests that send keys show the dialog and make it
// active first.
enum : int { kCount = 10, kScreen1 = 20, kScreen2 = 21, kScreen3 = 22 };

class RangeDlg : public Dialog {
 public:
  RangeDlg() : Dialog(Template()) {}
  static DialogTemplate Template() {
    DialogTemplate t;
    t.id = 501;
    t.cx = 150;
    t.cy = 60;
    // kGroup on the first radio starts the group and the two after it join it, so the exchange can
    // bind all three through kScreen1.
    t.controls = {
        {kCount, ControlKind::Edit, "", 10, 10, 30, 12, kNumber},
        {kScreen1, ControlKind::Radio, "1", 10, 30, 30, 14, kGroup | kPushLike},
        {kScreen2, ControlKind::Radio, "2", 45, 30, 30, 14, kPushLike},
        {kScreen3, ControlKind::Radio, "3", 80, 30, 30, 14, kPushLike},
    };
    return t;
  }
  int count = 3;
  int screen = 0;
  int oks = 0;
  void DoDataExchange(DataExchange& dx) override {
    DDX_Radio(dx, kScreen1, screen);
    DDX_Text(dx, kCount, count);
    // The check follows the DDX_Text of the same field, so it judges the number just read, and the
    // member already holds that number when the check fails.
    DDV_MinMaxInt(dx, count, 1, 5);
  }
  void OnOK() override { ++oks; }
};

class PanelControls : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramName(QStringLiteral("Prog"));
    dlg.Create();
  }
  void TearDown() override { SetProgramName(QString()); }
  ScriptedUi ui;
  // Declared after ui, so it is destroyed before the object it points to.
  ScopedUi scope{&ui};
  RangeDlg dlg;
};

TEST_F(PanelControls, RangePromptKeepsTheValueAndStopsTheExchange) {
  struct Case {
    const char* text;
    int count;        // the member afterwards
    const char* msg;  // empty: accepted
  };
  // The order matters: the cases share one dialog, and the empty text leaves count at the 0 that
  // the case before it stored.
  const Case cases[] = {
      {"4", 4, ""},
      {"7", 7, "Введите целое число от 1 до 5."},
      {"0", 0, "Введите целое число от 1 до 5."},
      {"", 0, "Введите целое число."},
      {"5", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.Clear();
    dlg.SetDlgItemText(kCount, c.text);
    EXPECT_EQ(dlg.UpdateData(true), *c.msg == 0);
    EXPECT_EQ(dlg.count, c.count);
    if (*c.msg == 0) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, QString::fromUtf8(c.msg));
      EXPECT_EQ(ui.messages[0].caption, "Prog");
      EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
    }
  }
}

TEST_F(PanelControls, InvalidArgumentIsReportedInTheProgramsLanguage) {
  ReportInvalidArgument(&dlg);
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Недопустимый аргумент.");
  EXPECT_EQ(ui.messages[0].caption, "Prog");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
}

TEST_F(PanelControls, PushLikeRadiosFormAGroupThatEnterDoesNotPress) {
  ASSERT_TRUE(qobject_cast<QPushButton*>(dlg.Item(kScreen2)));
  EXPECT_TRUE(dlg.Button(kScreen2)->isCheckable());
  dlg.Button(kScreen2)->click();
  dlg.Button(kScreen2)->click();  // a second click keeps it down
  EXPECT_EQ(dlg.IsDlgButtonChecked(kScreen2), 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kScreen1), 0);
  dlg.Button(kScreen3)->click();
  EXPECT_EQ(dlg.IsDlgButtonChecked(kScreen2), 0);
  ASSERT_TRUE(dlg.UpdateData(true));
  // Indexes count from zero within the group: kScreen1 is 0 and kScreen2 is 1, so kScreen3 gives
  // 2.
  EXPECT_EQ(dlg.screen, 2);

  ASSERT_TRUE(vqd::test::ShowActive(&dlg));
  dlg.SetItemFocus(kScreen1);
  // The focus is on an unchecked radio: Enter must reach OnOK, which only counts, and leave the
  // radio up.
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_EQ(dlg.oks, 1);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kScreen1), 0);
}

TEST_F(PanelControls, NumberOnlyEditTakesDigitsOnly) {
  ASSERT_TRUE(vqd::test::ShowActive(&dlg));
  QLineEdit* e = dlg.Edit(kCount);
  e->clear();
  e->setFocus();
  QTest::keyClicks(e, "1a-2");
  EXPECT_EQ(e->text(), "12");
}

}  // namespace
}  // namespace vqd::gui::test
