/*
 * Checks the about box from its template through a modal run to the system menu command that opens
 * it. A program supplies its own texts, font and size, which the template combines with a fixed
 * set of controls. The modal runs go through a ScriptedUi, which records each dialog and lets a
 * callback play the user, so no test waits for input.
 */
#include "common/gui/about_box.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

#include <vector>

#include "common/gui/application.h"
#include "common/gui/scripted_ui.h"
#include "tests/common/gui/test_dialog.h"

namespace vqd::gui::test {
namespace {

// A program with texts, font and size of its own.
AboutBoxTexts TalvikLike() {
  // The font and size differ from the defaults checked below, so a template that ignored these
  // values would fail.
  return {.caption = QStringLiteral("About Talvik"),
          .versionLine = QStringLiteral("Talvik 4 Version 1.0"),
          .menuText = QStringLiteral("&About Talvik..."),
          .fontName = QStringLiteral("MS Shell Dlg"),
          .cx = 232,
          .cy = 57};
}

QRect Rect(const ControlEntry& c) { return QRect(c.x, c.y, c.cx, c.cy); }

TEST(AboutBox, TemplateTakesTheProgramsTexts) {
  const DialogTemplate t = AboutBoxTemplate(TalvikLike());
  EXPECT_EQ(t.id, 100);
  EXPECT_EQ(t.caption, "About Talvik");
  EXPECT_EQ(t.fontName, "MS Shell Dlg");
  EXPECT_EQ(QSize(t.cx, t.cy), QSize(232, 57));
  // The controls are addressed by index from here on, so a wrong count has to stop the test first.
  ASSERT_EQ(t.controls.size(), 4u);
  EXPECT_EQ(t.controls[0].kind, ControlKind::Icon);
  EXPECT_EQ(t.controls[0].resource, 128);
  EXPECT_EQ(Rect(t.controls[0]), QRect(11, 17, 20, 20));
  EXPECT_EQ(t.controls[1].text, "Talvik 4 Version 1.0");
  EXPECT_EQ(Rect(t.controls[1]), QRect(40, 10, 119, 8));
  EXPECT_EQ(t.controls[2].text, kAboutSecondLine);
  EXPECT_EQ(Rect(t.controls[2]), QRect(40, 25, 177, 8));
  EXPECT_EQ(t.controls[3].id, IDOK);
  EXPECT_EQ(t.controls[3].kind, ControlKind::DefPushButton);
  EXPECT_EQ(t.controls[3].text, "OK");
  EXPECT_EQ(Rect(t.controls[3]), QRect(178, 7, 50, 14));
  // The defaults are Mirtal's template.
  const DialogTemplate d = AboutBoxTemplate({});
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(QSize(d.cx, d.cy), QSize(235, 55));
}

TEST(AboutBox, RunsModallyWithTheProgramsIconAndEndsWithOk) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::blue);
  RegisterIcon(IDR_MAINFRAME, QIcon(pixmap));
  ScriptedUi ui;
  ScopedUi scope(&ui);
  std::vector<QString> texts;
  bool iconShown = false;
  // Stands in for the user while the dialog is up: it inspects the live controls, clicks OK and
  // hands the dialog's result back to DoModal.
  ui.onModal = [&](Dialog& about) {
    // The icon is a QLabel as well, so three labels are collected: texts[0] belongs to the icon
    // and the version line is texts[1].
    for (QWidget* w : about.Controls())
      if (auto* l = qobject_cast<QLabel*>(w)) texts.push_back(l->text());
    iconShown = !qobject_cast<QLabel*>(about.Controls()[0])->pixmap().isNull();
    about.Button(IDOK)->click();
    return about.result();
  };
  CAboutDlg dlg(TalvikLike());
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(ui.modals[0].templateId, 100);
  EXPECT_EQ(ui.modals[0].caption, "About Talvik");
  EXPECT_TRUE(iconShown);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Talvik 4 Version 1.0");
  EXPECT_EQ(texts[2], kAboutSecondLine);
  // The icon registration outlives this test, so it is replaced by an empty icon for the tests
  // that follow.
  RegisterIcon(IDR_MAINFRAME, QIcon());
}

TEST(AboutBox, OnlyTheAboutCommandShowsTheBox) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  EXPECT_FALSE(ShowAboutBoxOnCommand(SC_CLOSE, TalvikLike()));
  EXPECT_TRUE(ui.modals.empty());
  // The return value tells that the command was the about command, not how the box was closed: no
  // callback clicks OK here.
  EXPECT_TRUE(ShowAboutBoxOnCommand(IDM_ABOUTBOX | 0x3, TalvikLike()));
  ASSERT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(ui.modals[0].caption, "About Talvik");
}

TEST(AboutBox, MenuEntryAndItsCommand) {
  TestDlg withAbout;
  AppendAboutMenuItem(withAbout, QStringLiteral("&About Quenor"));
  ASSERT_EQ(withAbout.SystemMenu().size(), 2u);
  EXPECT_EQ(withAbout.SystemMenu()[0].command, 0u);  // the separator
  EXPECT_EQ(withAbout.SystemMenu()[1].command, IDM_ABOUTBOX);
  EXPECT_EQ(withAbout.SystemMenu()[1].text, "&About Quenor");
  // A program without the menu text gets no entry.
  TestDlg without;
  AppendAboutMenuItem(without, QString());
  EXPECT_TRUE(without.SystemMenu().empty());

  EXPECT_TRUE(IsAboutCommand(IDM_ABOUTBOX));
  EXPECT_TRUE(IsAboutCommand(IDM_ABOUTBOX | 0x3));  // the low bits are the platform's
  EXPECT_FALSE(IsAboutCommand(SC_CLOSE));
  EXPECT_FALSE(IsAboutCommand(0x20));
}

}  // namespace
}  // namespace vqd::gui::test
