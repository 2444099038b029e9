// Dialog 102 as Dorvane carries it: caption, font, every control in
// template order with its id, kind, text and flags, and the radio groups.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "tests/support/template_rows.h"

namespace {

using vqd::gui::ControlKind;
using Row = vqd::test::TemplateRow;

TEST(HexluTemplate, ControlsInTemplateOrder) {
  const vqd::gui::DialogTemplate t = HexluTemplate(dorvane::VqdDisplayProfile());
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.caption, "Dorvane 4");
  EXPECT_EQ(t.fontName, "Times New Roman");
  EXPECT_TRUE(t.minimizeBox);
  using namespace vqd::gui;
  // An id of -1 marks a label that is not looked up by id. kGroup opens a radio group that runs on
  // to the next kGroup, so 1006 starts the four series radios and 1011 the five screen radios. The
  // screen ids are not consecutive, 1013 being followed by 1022, so a screen radio cannot be
  // reached by adding its index to 1011.
  const Row rows[] = {
      {1010, ControlKind::GroupBox, "Серия VQD", 0},
      {1006, ControlKind::Radio, "VQD100", kGroup},
      {1007, ControlKind::Radio, "VQD200", 0},
      {1008, ControlKind::Radio, "VQD300", 0},
      {1009, ControlKind::Radio, "VQD400", 0},
      {1005, ControlKind::Label, "Порт", 0},
      {1001, ControlKind::DropList, "", 0},
      {1002, ControlKind::PushButton, "Запись", 0},
      {1003, ControlKind::PushButton, "Чтение", 0},
      {1004, ControlKind::PushButton, "Тест", 0},
      {-1, ControlKind::Label, "Время индикации, с ", 0},
      {1030, ControlKind::Edit, "", kNumber},
      {1031, ControlKind::Spin, "", kAutoBuddy},
      {-1, ControlKind::Label, "Кол-во экранов", 0},
      {1032, ControlKind::Edit, "", kNumber},
      {1033, ControlKind::Spin, "", kAutoBuddy},
      {1011, ControlKind::Radio, "Экран 1", kGroup | kPushLike},
      {1012, ControlKind::Radio, "Экран 2", kPushLike},
      {1013, ControlKind::Radio, "Экран 3", kPushLike},
      {1022, ControlKind::Radio, "Экран 4", kPushLike},
      {1023, ControlKind::Radio, "Экран 5", kPushLike},
      {1029, ControlKind::GroupBox, "Дисплей", 0},
      {-1, ControlKind::Label, "Строка 1", 0}, {1014, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 2", 0}, {1015, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 3", 0}, {1016, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 4", 0}, {1017, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 5", 0}, {1018, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 6", 0}, {1019, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 7", 0}, {1020, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 8", 0}, {1021, ControlKind::DropList, "", 0},
  };
  // A fatal assertion inside the helper leaves only the helper; this wrapper ends the test as
  // well, so the position checks below do not run on rows that are already wrong.
  ASSERT_NO_FATAL_FAILURE(vqd::test::ExpectTemplateRows(t, rows));
  // Lines 1 to 4 on the left, 5 to 8 on the right, inside "Дисплей"; the
  // up-downs at the right edge of their edits.
  auto at = [&](int id) -> const ControlEntry& {
    for (const ControlEntry& c : t.controls)
      if (c.id == id) return c;
    // The lambda returns a reference and has no null to give back, so a missing id throws, which
    // GoogleTest reports as a failure of this test.
    throw std::out_of_range("id");
  };
  EXPECT_LT(at(1014).x, at(1018).x);
  EXPECT_EQ(at(1014).y, at(1018).y);
  EXPECT_LT(at(1014).y, at(1017).y);
  EXPECT_EQ(at(1031).x, at(1030).x + at(1030).cx);
  EXPECT_EQ(at(1033).x, at(1032).x + at(1032).cx);
  // The eight line lists have consecutive ids. Their left and right edges are held against the
  // group box here, not their heights.
  for (int id = 1014; id <= 1021; ++id) {
    EXPECT_GE(at(id).x, at(1029).x);
    EXPECT_LE(at(id).x + at(id).cx, at(1029).x + at(1029).cx);
  }
}

TEST(HexluTemplate, ControlsAreBuiltWithTheirKinds) {
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi scope(&ui);
  CHexluDlg d;
  d.Create();
  // A kPushLike radio is built as a push button that keeps a checked state, hence the checkable
  // test on the same id.
  EXPECT_TRUE(qobject_cast<QPushButton*>(d.Item(1011)));
  EXPECT_TRUE(d.Button(1011)->isCheckable());
  EXPECT_NE(d.Edit(1030)->validator(), nullptr);
  // kAutoBuddy names no partner: each spin here is tied to the edit listed just before it in the
  // template, so the order of those rows matters.
  EXPECT_EQ(d.Spin(1031)->GetBuddy(), d.Edit(1030));
  EXPECT_EQ(d.Spin(1033)->GetBuddy(), d.Edit(1032));
  EXPECT_EQ(d.windowTitle(), "Dorvane 4");
  EXPECT_TRUE(d.windowFlags() & Qt::WindowMinimizeButtonHint);
}

}  // namespace
