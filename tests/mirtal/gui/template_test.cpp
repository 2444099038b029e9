// Dialog 102 as the program carries it: every control in template order
// with its id, kind, text, place, size and state, and the items of the
// drop-down lists.
#include <QComboBox>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/gui/about_box.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_app.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/support/gui_test_util.h"

namespace {

using vqd::gui::ControlKind;

// Checks the main dialog's template against a hand-kept table, then checks the live dialog built
// from it, and last the about box template. Each table line is one control, and its position in
// the table is the index used for both the template entries and the created widgets. Flags() turns
// the state words of a line into the flag bits the template holds, and kItems gives the expected
// drop-down items by control id. The first test compares raw template values; the second converts
// the same numbers to pixels and looks at the widgets after Create().
struct Row {
  // Not unique: -1 stands on many labels and group boxes, so a line is identified by its position
  // and not by its id.
  int id;
  ControlKind kind;
  // Compared byte for byte with QString::toStdString(), which gives UTF-8. Leading and repeated
  // spaces count, as in " ASCII".
  const char* text;
  // Dialog units, not pixels. The second test converts them through the dialog's Units() before
  // comparing.
  int x, y, cx, cy;
  // Several words may stand together, as in "Hidden Group"; an empty string means that no flag is
  // expected.
  const char* state;  // "Hidden", "Disabled", "Group", "ReadOnly"
};

// The order is part of what is tested. A spin belongs to the edit on the line before it (1036
// after 1004, 1011 after 1012, 1058 after 1057), and a radio with "Group" opens a set that the
// next radio continues (1037, then 1038). A control added to the template needs its line at the
// same position here, otherwise every later line is compared with the wrong control.
const Row kDialog102[] = {
    {1, ControlKind::DefPushButton, "OK", 346, 276, 6, 6, "Hidden"},
    {2, ControlKind::PushButton, "Выход", 340, 276, 6, 6, "Hidden"},
    {1006, ControlKind::PushButton, "Запись", 506, 252, 40, 15, ""},
    {1009, ControlKind::PushButton, "Чтение", 420, 252, 40, 15, ""},
    {1013, ControlKind::Label, "Режим передачи", 336, 270, 10, 10, "Hidden"},
    {1014, ControlKind::Radio, " ASCII", 342, 276, 8, 9, "Hidden Group"},
    {1015, ControlKind::Radio, " RTU", 342, 270, 8, 9, "Hidden"},
    {1016, ControlKind::Label, "Скорость", 18, 198, 36, 10, ""},
    {1017, ControlKind::DropList, "", 60, 198, 40, 113, ""},
    {1018, ControlKind::Label, "Четность", 18, 234, 35, 10, ""},
    {1019, ControlKind::DropList, "", 60, 234, 40, 50, ""},
    {1020, ControlKind::Label, "Стоп", 18, 216, 30, 8, ""},
    {1021, ControlKind::DropList, "", 60, 216, 40, 40, ""},
    {1022, ControlKind::Label, "Порт", 372, 270, 20, 10, ""},
    {1023, ControlKind::DropList, "", 366, 282, 43, 94, ""},
    {1024, ControlKind::Progress, "", 420, 282, 126, 12, ""},
    {-1, ControlKind::GroupBox, "Файл конфигурации", 420, 186, 126, 54, ""},
    {1028, ControlKind::Edit, "", 426, 198, 112, 12, "Disabled"},
    {1025, ControlKind::PushButton, "Открыть", 426, 216, 40, 15, ""},
    {1026, ControlKind::PushButton, "Сохранить", 498, 216, 44, 15, ""},  // 1026, 1041, 1043: wider for their texts
    {1027, ControlKind::ListView, "", 6, 18, 540, 141, ""},
    {-1, ControlKind::Label, "Размер ячейки памяти, байт", 288, 186, 54, 18, ""},
    {1004, ControlKind::Edit, "", 288, 210, 35, 12, ""},
    {1036, ControlKind::Spin, "", 324, 210, 11, 15, ""},
    {1037, ControlKind::Radio, "3-х проводная сеть", 420, 330, 80, 10, "Group"},
    {1038, ControlKind::Radio, "4-х проводная сеть", 420, 348, 80, 10, ""},
    {-1, ControlKind::GroupBox, "MODBUS", 336, 270, 20, 10, "Hidden"},
    {1077, ControlKind::GroupBox, "RS-485-1", 6, 186, 132, 108, ""},
    {-1, ControlKind::Label, "Измеряемые параметры", 233, 6, 85, 10, ""},
    {-1, ControlKind::Label, "Протокол", 18, 270, 35, 10, ""},
    {1029, ControlKind::DropList, "", 60, 270, 70, 50, ""},
    {-1, ControlKind::Label, "Размер поля     \"Адрес ASDU\"", 360, 186, 60, 18, ""},
    {1031, ControlKind::DropList, "", 366, 210, 42, 50, "Disabled"},
    {-1, ControlKind::Label, "Размер поля \"Адрес объекта информации\"", 288, 228, 60, 24, ""},
    {1032, ControlKind::DropList, "", 288, 252, 41, 50, "Disabled"},
    {-1, ControlKind::Label, "Размер поля \"Причина передачи\"", 366, 228, 48, 24, ""},
    {1033, ControlKind::DropList, "", 366, 252, 42, 50, "Disabled"},
    {1030, ControlKind::PushButton, "Проверка", 463, 252, 40, 15, ""},
    {1010, ControlKind::Label, "Адрес", 18, 252, 42, 10, ""},
    {1012, ControlKind::Edit, "", 60, 252, 50, 12, ""},
    {1011, ControlKind::Spin, "", 114, 252, 11, 15, ""},
    {-1, ControlKind::Label, "Использовать 0xE5 вместо FC", 18, 354, 109, 10, ""},
    {1041, ControlKind::Check, "<0>", 168, 354, 30, 10, "Disabled"},
    {1042, ControlKind::Check, "<11>", 342, 270, 8, 10, "Hidden"},
    {1043, ControlKind::Check, "<9>", 132, 354, 30, 10, "Disabled"},
    {-1, ControlKind::Label, "ASDU", 294, 270, 25, 10, ""},
    {1034, ControlKind::DropList, "", 288, 282, 41, 66, "Disabled"},
    {1044, ControlKind::PushButton, "Синхронизировать часы", 342, 276, 6, 8, "Hidden"},
    {1045, ControlKind::Check, "возвращать ASDU", 342, 276, 8, 9, "Hidden"},
    {1062, ControlKind::Label, "Коэффициент трансформации по напряжению (Кн)", 18, 168, 180, 12, ""},
    {-1, ControlKind::Label, "Коэффициент трансформации по напряжению фазы B (Кнb)", 12, 1, 30, 12, "Hidden"},
    {-1, ControlKind::Label, "Коэффициент трансформации по напряжению фазы C (Кнc)", 450, 0, 30, 12, "Hidden"},
    {1046, ControlKind::Edit, "", 198, 168, 60, 12, "Disabled"},
    {1047, ControlKind::Edit, "", 54, 0, 12, 12, "Hidden ReadOnly"},
    {1048, ControlKind::Edit, "", 492, 0, 6, 12, "Hidden ReadOnly"},
    {1063, ControlKind::Label, "Коэффициент трансформации по току (Кт)", 330, 168, 156, 12, ""},
    {-1, ControlKind::Label, "Коэффициент трасформации по току фазы B (Ктb)", 84, 0, 18, 12, "Hidden"},
    {-1, ControlKind::Label, "Коэффициент трансформации по току фазы C (Ктc)", 522, 0, 12, 12, "Hidden"},
    {1049, ControlKind::Edit, "", 486, 168, 60, 12, "Disabled"},
    {1050, ControlKind::Edit, "", 114, 0, 12, 12, "Hidden ReadOnly"},
    {1051, ControlKind::Edit, "", 504, 0, 6, 12, "Hidden ReadOnly"},
    {1035, ControlKind::Label, "Скорость", 156, 198, 36, 10, ""},
    {1039, ControlKind::DropList, "", 198, 198, 40, 113, ""},
    {1040, ControlKind::Label, "Четность", 156, 234, 35, 10, ""},
    {1052, ControlKind::DropList, "", 198, 234, 40, 50, ""},
    {1053, ControlKind::Label, "Стоп", 156, 216, 30, 8, ""},
    {1054, ControlKind::DropList, "", 198, 216, 40, 40, ""},
    {1061, ControlKind::GroupBox, "RS-485-2", 144, 186, 133, 108, ""},
    {-1, ControlKind::Label, "Протокол", 156, 270, 35, 10, ""},
    {1055, ControlKind::DropList, "", 198, 270, 76, 50, ""},
    {1056, ControlKind::Label, "Адрес", 156, 252, 42, 10, ""},
    {1057, ControlKind::Edit, "", 198, 252, 50, 12, "Disabled"},
    {1058, ControlKind::Spin, "", 252, 252, 11, 15, ""},
    {1060, ControlKind::DefPushButton, "", 246, 204, 18, 12, "Hidden"},
    {1064, ControlKind::Label, "VQD v. XX.XX.XX.XX.XX", 36, 384, 114, 8, ""},
    {1071, ControlKind::IpAddress, "", 60, 306, 102, 12, ""},
    {-1, ControlKind::Label, "IP адрес", 18, 306, 36, 12, ""},
    {1072, ControlKind::IpAddress, "", 216, 306, 102, 12, ""},
    {-1, ControlKind::Label, "Маска", 174, 306, 36, 12, ""},
    {1073, ControlKind::IpAddress, "", 366, 306, 102, 12, ""},
    {-1, ControlKind::Label, "Шлюз", 330, 306, 30, 12, ""},
    {1074, ControlKind::Check, "Циклическая передача данных", 18, 330, 126, 8, "Disabled"},
    {1076, ControlKind::Label, "Период циклической передачи данных, мс", 156, 330, 150, 8, "Disabled"},
    {1075, ControlKind::Edit, "", 312, 326, 36, 12, "Disabled"},
    {-1, ControlKind::GroupBox, "Встроенное ПО", 18, 372, 276, 30, ""},
    {1079, ControlKind::Label, "VQDXXX-XX XX", 242, 352, 66, 12, ""},
    {-1, ControlKind::Label, "TCP порт", 474, 306, 36, 12, ""},
    {1078, ControlKind::Edit, "", 510, 306, 36, 12, ""},
    {1080, ControlKind::Label, "Контрольная сумма 0x_ _ _ _", 174, 384, 108, 8, ""},
    {1081, ControlKind::Check, " Исключить из опроса PF, DPF", 312, 382, 138, 12, ""},
};

// Looks for each word anywhere in the string, which works because none of the four words contains
// another. "Hidden ReadOnly" gives kHidden | kReadOnly and "" gives 0. An unknown or misspelt word
// is ignored without an error.
unsigned Flags(const std::string& state) {
  unsigned f = 0;
  if (state.find("Hidden") != std::string::npos) f |= vqd::gui::kHidden;
  if (state.find("Disabled") != std::string::npos) f |= vqd::gui::kDisabled;
  if (state.find("Group") != std::string::npos) f |= vqd::gui::kGroup;
  if (state.find("ReadOnly") != std::string::npos) f |= vqd::gui::kReadOnly;
  return f;
}

// Shared by both ports' lists, 1017 and 1039, so a change here applies to the two of them. The
// same holds for the parity and stop lists below.
const std::vector<std::string> kBaud = {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "64000"};
const std::vector<std::string> kParity = {"НЕТ", "ЧЕТ", "НЕЧЕТ"};
const std::vector<std::string> kStop = {"1", "2"};
// Items as the template holds them, in order. An id that is absent here is expected to have no
// items at all.
const std::map<int, std::vector<std::string>> kItems = {
    {1017, kBaud},
    {1039, kBaud},
    {1019, kParity},
    {1052, kParity},
    {1021, kStop},
    {1054, kStop},
    {1023, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}},
    {1029, {"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}},
    {1055, {"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}},
    {1031, {"1", "2"}},
    {1032, {"1", "2", "3"}},
    {1033, {"1", "2"}},
    {1034, {"9", "10", "21", "34", "143"}},
};

TEST(Dialog102, TemplateMatchesTheTable) {
  const vqd::gui::DialogTemplate t = MirtalTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.caption, "Mirtal 4");
  EXPECT_EQ(t.fontName, "MS Sans Serif");
  EXPECT_EQ(t.fontPt, 8);
  EXPECT_EQ(t.cx, 552);
  EXPECT_EQ(t.cy, 411);
  // Must be fatal: the loop below indexes kDialog102 by the template's count and would read past
  // the table if the template were longer.
  ASSERT_EQ(t.controls.size(), std::size(kDialog102));
  for (size_t i = 0; i < t.controls.size(); ++i) {
    const vqd::gui::ControlEntry& c = t.controls[i];
    const Row& r = kDialog102[i];
    // The checks below do not name their control, and an id of -1 would not tell which one failed,
    // so the trace carries the index as well.
    SCOPED_TRACE("row " + std::to_string(i) + ", id " + std::to_string(r.id));
    EXPECT_EQ(c.id, r.id);
    EXPECT_EQ(c.kind, r.kind);
    EXPECT_EQ(c.text.toStdString(), r.text);
    EXPECT_EQ(c.x, r.x);
    EXPECT_EQ(c.y, r.y);
    EXPECT_EQ(c.cx, r.cx);
    EXPECT_EQ(c.cy, r.cy);
    // The state words cannot express kAutoBuddy, so that bit is masked out here and checked
    // against the control kind in the next expectation.
    EXPECT_EQ(c.flags & ~vqd::gui::kAutoBuddy, Flags(r.state));
    // Every spin steps the edit before it.
    EXPECT_EQ(c.Has(vqd::gui::kAutoBuddy), c.kind == ControlKind::Spin);
    // The lookup uses the template's own id. For a control without an entry, such as the progress
    // bar 1024, find() returns end() and the comparison below expects an empty list, so stray
    // items on any other control fail too.
    const auto items = kItems.find(c.id);
    std::vector<std::string> got;
    for (const QString& s : c.items) got.push_back(s.toStdString());
    EXPECT_EQ(got, items == kItems.end() ? std::vector<std::string>{} : items->second);
  }
}

TEST(Dialog102, ControlsStandWhereTheTemplatePutsThem) {
  // The order of these locals matters. The config directory is redirected and the scripted UI
  // installed before the dialog is constructed, and as locals are destroyed in reverse order, the
  // dialog goes first, while both are still in place.
  vqd::test::TempDir home;
  vqd::test::ScopedEnv env("XDG_CONFIG_HOME", home.Path());
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi scope(&ui);
  CMirtalDlg dlg;
  dlg.Create();
  const vqd::gui::DialogUnits& u = dlg.Units();
  // The same 552 by 411 units as in the template test, now in pixels. QWidget::size() leaves out
  // the window frame, so this is the client area.
  EXPECT_EQ(dlg.size(), QSize(u.X(552), u.Y(411)));
  EXPECT_EQ(dlg.windowTitle(), "Mirtal 4");
  for (size_t i = 0; i < std::size(kDialog102); ++i) {
    const Row& r = kDialog102[i];
    // Taken by index because the controls with id -1 cannot be looked up individually. This relies
    // on Controls() having the template's order.
    QWidget* w = dlg.Controls()[i];
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(w->geometry().topLeft(), u.Rect(r.x, r.y, r.cx, r.cy).topLeft());
    // Only the corner and the width are compared, not the height. In a Win32 template the height
    // of a drop-down list includes its opened part, for example 113 units for 1017, which is not
    // the height of the closed box.
    EXPECT_EQ(w->width(), u.X(r.cx));
    // isHidden() reports a widget's own hidden state. isVisible() would be false for every control
    // here, since the dialog itself is never shown.
    EXPECT_EQ(w->isHidden(), (Flags(r.state) & vqd::gui::kHidden) != 0);
    // For the remaining ids the lookup must return this very widget, so two controls sharing an id
    // would make one of their rows fail.
    if (r.id != vqd::gui::IDC_STATIC) {
      EXPECT_EQ(dlg.Item(r.id), w);
    }
  }
  // The drop-down lists keep their items' order and hold them all.
  for (const auto& [id, items] : kItems) {
    // The protocol lists are emptied by the initialisation.
    if (id == 1029 || id == 1055) continue;
    // Checks the lists after initialisation, where the first test saw only the template. A wrong
    // count ends the test before the items are compared one by one.
    ASSERT_EQ(dlg.Combo(id)->count(), static_cast<int>(items.size())) << id;
    for (size_t k = 0; k < items.size(); ++k) EXPECT_EQ(dlg.Combo(id)->itemText(static_cast<int>(k)).toStdString(), items[k]);
  }
}

// The about box has no table, so its four controls are checked by position: icon, title, second
// text line and OK button.
TEST(Dialog100, AboutBoxTemplate) {
  const vqd::gui::DialogTemplate t = vqd::gui::AboutBoxTemplate(MirtalAboutTexts());
  EXPECT_EQ(t.id, 100);
  EXPECT_EQ(t.caption, "About Mirtal 4");
  EXPECT_EQ(t.cx, 235);
  EXPECT_EQ(t.cy, 55);
  // Fatal, because the lines below index the controls from 0 to 3 directly.
  ASSERT_EQ(t.controls.size(), 4u);
  EXPECT_EQ(t.controls[0].kind, ControlKind::Icon);
  EXPECT_EQ(t.controls[0].resource, 128);
  // Only the icon's position is checked; its size is not compared.
  EXPECT_EQ(QPoint(t.controls[0].x, t.controls[0].y), QPoint(11, 17));
  EXPECT_EQ(t.controls[1].text, "Mirtal 4 Version 1.0");
  EXPECT_EQ(QRect(t.controls[1].x, t.controls[1].y, t.controls[1].cx, t.controls[1].cy), QRect(40, 10, 119, 8));
  EXPECT_EQ(QRect(t.controls[2].x, t.controls[2].y, t.controls[2].cx, t.controls[2].cy), QRect(40, 25, 177, 8));
  // The wording of this line is left open. It must not be empty, and its rectangle is fixed by the
  // check above.
  EXPECT_FALSE(t.controls[2].text.isEmpty());
  // Id 1 is IDOK in Win32.
  EXPECT_EQ(t.controls[3].id, 1);
  EXPECT_EQ(t.controls[3].kind, ControlKind::DefPushButton);
  EXPECT_EQ(t.controls[3].text, "OK");
  EXPECT_EQ(QRect(t.controls[3].x, t.controls[3].y, t.controls[3].cx, t.controls[3].cy), QRect(178, 7, 50, 14));
}

}  // namespace
