/*
 * Checks how a program object starts up: its name, its main dialog, its icon and Qt's translated
 * texts. The dialog tests install a scripted UI first, then call InitInstance, whose RunMainDialog
 * hands the dialog to the onModal callback; the callback's return value stands in for the user's
 * answer. Program name, icons and translators belong to the whole process, so the tests put them
 * back at their end.
 */
#include "common/gui/win_app.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include <string>

#include "common/gui/application.h"
#include "common/gui/scripted_ui.h"
#include "common/gui/ui_seam.h"
#include "tests/common/gui/test_dialog.h"
#include "tests/support/gui_test_util.h"

namespace vqd::gui::test {
namespace {

class TestApp : public WinApp {
 public:
  TestApp() : WinApp("Прибор") {}
  bool InitInstance() override { return RunMainDialog<TestDlg>(); }
};

// A main dialog that its program builds with an argument.
class ArgumentApp : public WinApp {
 public:
  ArgumentApp() : WinApp("Прибор") {}
  // The template goes on to the dialog's constructor, so a plain Dialog can serve without a class
  // of its own.
  bool InitInstance() override { return RunMainDialog<Dialog>(TestTemplate()); }
};

TEST(WinApp, MainDialogMayTakeConstructorArguments) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  ArgumentApp app;
  ui.onModal = [&](Dialog& main) {
    EXPECT_EQ(main.TemplateId(), 500);
    EXPECT_EQ(app.m_pMainWnd, &main);
    return IDCANCEL;
  };
  EXPECT_FALSE(app.InitInstance());
  // Shows that the dialog really ran; otherwise the checks inside the callback would be skipped
  // unnoticed.
  EXPECT_EQ(ui.modals.size(), 1u);
  SetProgramName(QString());
}

TEST(WinApp, InitInstanceRunsTheMainDialogAsTheMainWindowAndEnds) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  TestApp app;
  EXPECT_EQ(app.ProgramName(), "Прибор");
  EXPECT_EQ(ProgramName(), "Прибор");  // the captions of the framework's messages
  int runs = 0;
  ui.onModal = [&](Dialog& main) {
    ++runs;
    EXPECT_EQ(main.TemplateId(), 500);
    EXPECT_EQ(app.m_pMainWnd, &main);
    return IDCANCEL;
  };
  // As in MFC, false means the program has no message loop to enter: its work was done once the
  // modal dialog ended.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  SetProgramName(QString());
}

TEST(WinApp, TheProgramIconComesInThreeSizes) {
  vqd::test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  for (int size : {16, 32, 48}) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.Path() + "/icon_" + std::to_string(size) + ".png")));
  }
  // %1 stands for the size, so 16 names icon_16.png, one of the files saved above.
  RegisterProgramIcon(QString::fromStdString(dir.Path() + "/icon_%1.png"));
  const QIcon icon = LoadIcon(IDR_MAINFRAME);
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
  RegisterIcon(IDR_MAINFRAME, QIcon());
}

// Qt's own dialogs speak the programs' language: the standard buttons and
// the file dialog's texts come from Qt's Russian translation, which every
// program installs at its start.
TEST(WinApp, QtsOwnDialogsAreRussian) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_ru.qm"))) {
    GTEST_SKIP() << "Qt's Russian translation (qt6-translations-l10n) is not installed in " << folder.toStdString();
  }
  QTranslator* translator = InstallQtTranslation();
  ASSERT_NE(translator, nullptr);

  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Отмена");
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), "Сохранить");

  QFileDialog dialog;
  // The label and buttons looked up below are widgets of Qt's own dialog; a native one would not
  // offer them.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.windowTitle(), "Сохранить как");
  QLabel* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_NE(lookIn, nullptr);
  EXPECT_EQ(lookIn->text(), "Перейти к:");
  QStringList buttons;
  for (QPushButton* b : dialog.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>()) buttons << b->text();
  EXPECT_TRUE(buttons.contains("Отмена")) << buttons.join(',').toStdString();
  // Whole strings are compared, so the mnemonic's ampersand counts, unlike in the button box
  // above, whose text has none.
  EXPECT_TRUE(buttons.contains("&Сохранить")) << buttons.join(',').toStdString();

  QCoreApplication::removeTranslator(translator);
  delete translator;
  // A new box is built here because the removal must show in texts made after it.
  EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), "Cancel");
}

}  // namespace
}  // namespace vqd::gui::test
