// What the monitor's dialogs need from the layer: statics that report
// clicks, sorted drop-down lists, a check box drawn as a push button that
// stays down, and captionless pop-up windows that hide when they end.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/gui/data_exchange.h"
#include "common/gui/dialog.h"
#include "common/gui/scripted_ui.h"

namespace vqd::gui::test {
namespace {

enum : int { kOpen = 10, kPlain = 11, kOff = 12, kPorts = 20, kCodes = 30 };

class MonitorDlg : public Dialog {
 public:
  explicit MonitorDlg(bool popup = false) : Dialog(Template(popup)) {
    // kOff shares kOpen's handler, so a click that got through the disabled static would show up
    // in the opens counter.
    AddMessageMap<MonitorDlg>({{kOpen, STN_CLICKED, &MonitorDlg::OnOpen}, {kOff, STN_CLICKED, &MonitorDlg::OnOpen},
                               {kCodes, BN_CLICKED, &MonitorDlg::OnCodes}});
  }
  static DialogTemplate Template(bool popup) {
    DialogTemplate t;
    t.id = 502;
    t.popup = popup;
    t.cx = 150;
    t.cy = 60;
    // The kPorts items are deliberately out of order and mixed in case, so that the effect of
    // kSort can be seen in the list.
    t.controls = {
        {kOpen, ControlKind::Label, "Открыть", 5, 5, 40, 10, kNotify},
        {kPlain, ControlKind::Label, "Text", 50, 5, 40, 10},
        {kOff, ControlKind::Label, "Off", 95, 5, 40, 10, kNotify | kDisabled},
        {kPorts, ControlKind::DropList, "", 5, 20, 60, 80, kSort, {"COM2", "com10", "НЕТ", "COM1"}},
        {kCodes, ControlKind::Check, "Код", 70, 20, 40, 14, kPushLike},
    };
    return t;
  }
  int opens = 0;
  int codeClicks = 0;
  int units = 0;
  // One exchange serves both directions: UpdateData(true) reads the button into units,
  // UpdateData(false) sets the button from units.
  void DoDataExchange(DataExchange& dx) override { DDX_Check(dx, kCodes, units); }
  void OnOpen() { ++opens; }
  // The button has already changed state when this runs, so units receives the new state: 1 after
  // the first click, 0 after the second.
  void OnCodes() {
    ++codeClicks;
    UpdateData(true);
  }
};

void ClickOn(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

TEST(MonitorControls, StaticsWithClickNotification) {
  MonitorDlg dlg;
  dlg.Create();
  ClickOn(dlg.Item(kOpen));
  EXPECT_EQ(dlg.opens, 1);
  // A disabled static and one without the notification stay silent.
  ClickOn(dlg.Item(kOff));
  ClickOn(dlg.Item(kPlain));
  EXPECT_EQ(dlg.opens, 1);
  EXPECT_EQ(dlg.GetDlgItemText(kOpen), "Открыть");
}

TEST(MonitorControls, SortedListKeepsItsOrder) {
  MonitorDlg dlg;
  dlg.Create();
  ComboBox* c = dlg.Combo(kPorts);
  QStringList items;
  for (int i = 0; i < c->GetCount(); ++i) items << c->GetLBText(i);
  // Case is ignored and digits compare as characters, not as numbers: "com10" follows "COM1" and
  // precedes "COM2". The Cyrillic item comes after the Latin ones.
  EXPECT_EQ(items, (QStringList{"COM1", "com10", "COM2", "НЕТ"}));
  EXPECT_EQ(c->GetCurSel(), -1);
  // "COM15" sorts after "com10" and before "COM2", hence index 2.
  EXPECT_EQ(c->AddString("COM15"), 2);
  // This goes last because "Z" at the front breaks the sorted order that AddString's position
  // relies on.
  EXPECT_EQ(c->InsertString(0, "Z"), 0);  // placed as told
}

TEST(MonitorControls, PushLikeCheckBox) {
  MonitorDlg dlg;
  dlg.Create();
  auto* b = qobject_cast<QPushButton*>(dlg.Item(kCodes));
  ASSERT_NE(b, nullptr);
  b->click();
  EXPECT_EQ(dlg.codeClicks, 1);
  EXPECT_EQ(dlg.units, 1);
  EXPECT_TRUE(b->isChecked());
  b->click();
  EXPECT_EQ(dlg.units, 0);
  // The second click left the button up, so only the exchange from units can press it again.
  dlg.units = 1;
  dlg.UpdateData(false);
  EXPECT_TRUE(b->isChecked());
  // Enter is no click of it.
  b->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&dlg, &enter);
  // The two clicks are the ones made above; neither UpdateData(false) nor Enter adds a third.
  EXPECT_EQ(dlg.codeClicks, 2);
}

TEST(MonitorControls, PopUpWindowHasNoCaptionAndHidesWhenItEnds) {
  ScriptedUi ui;
  // Declared before the dialog, so the scripted interface outlives it: locals are destroyed in
  // reverse order.
  ScopedUi scope(&ui);
  MonitorDlg popup(true);
  EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(MonitorDlg(false).windowFlags() & Qt::FramelessWindowHint);
  popup.Create();
  popup.show();
  EXPECT_TRUE(popup.isVisible());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&popup, &esc);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_EQ(popup.result(), IDCANCEL);
  // Shown again, it keeps its controls.
  popup.show();
  // There is no second Create, so ending the pop-up must leave its controls and their texts in
  // place.
  EXPECT_EQ(popup.GetDlgItemText(kOpen), "Открыть");
}

}  // namespace
}  // namespace vqd::gui::test
