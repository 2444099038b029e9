/*
 * Takes a program from its entry to its modal main dialog. The WinApp object exists before
 * RunWinApp creates the QApplication, so its constructor only stores the name; translation, dialog
 * layer and InitInstance follow in that order.
 */
#include "common/gui/win_app.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "common/gui/application.h"
#include "common/gui/ui_seam.h"
#include "common/gui/win_types.h"

namespace vqd::gui {

void RegisterProgramIcon(const QString& filePattern) {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addFile(filePattern.arg(size));
  RegisterIcon(IDR_MAINFRAME, icon);
}

QTranslator* InstallQtTranslation() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(translator)) {
    return translator;
  }
  delete translator;
  return nullptr;
}

WinApp::WinApp(const char* programName) : programName_(QString::fromUtf8(programName)) {
  SetProgramName(programName_);
}

int RunWinApp(int argc, char** argv, WinApp& app) {
  // Lives on the stack until InitInstance has returned, and must precede InstallQtTranslation,
  // which parents the translator to it.
  QApplication qtApp(argc, argv);
  InstallQtTranslation();
  InitApplication(app.ProgramName());
  app.InitInstance();
  return 0;
}

}  // namespace vqd::gui
