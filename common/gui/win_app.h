// The start-up that every program shares: the application object with its
// initialisation, which runs the main dialog modally as the main window and
// ends the program when the dialog closes, the program's entry, and the
// program's icon.
//
//   class CMirtalApp : public vqd::gui::WinApp {
//    public:
//     CMirtalApp() : WinApp("Mirtal") {}
//     bool InitInstance() override { return RunMainDialog<CMirtalDlg>(); }
//   };
//   CMirtalApp theApp;
//   int main(int argc, char** argv) { return vqd::gui::RunWinApp(argc, argv, theApp); }
//
// The first steps that the programs' initialisations take on their original
// platform (common controls, control container, the base initialisation, a
// registry key that nothing reads) have no counterpart here, so every
// program's InitInstance is RunMainDialog. No command line is parsed and no
// settings are read at start-up.
#pragma once

#include <QString>

#include <utility>

class QTranslator;
class QWidget;

namespace vqd::gui {

// Installs Qt's own Russian translation ("qtbase_ru" from Qt's translations
// folder, Debian's qt6-translations-l10n) in the application, so that Qt's
// own dialogs and buttons (file dialogs, standard buttons) speak the
// programs' language. Returns the installed translator, owned by the
// application, or nullptr where the translation is not installed: Qt's own
// texts then stay English.
QTranslator* InstallQtTranslation();

// Registers the program's icon under IDR_MAINFRAME from its image files in
// the Qt resources, one for each of the sizes 16, 32 and 48; the pattern
// holds "%1" for the size (":/mirtal/mirtal_%1.png").
void RegisterProgramIcon(const QString& filePattern);

class WinApp {
 public:
  // Records the program's name for the captions of the framework's
  // messages.
  explicit WinApp(const char* programName);
  virtual ~WinApp() = default;
  WinApp(const WinApp&) = delete;
  WinApp& operator=(const WinApp&) = delete;

  // The program's initialisation; false ends the program.
  virtual bool InitInstance() = 0;

  const QString& ProgramName() const { return programName_; }

  // The main window while the main dialog runs.
  QWidget* m_pMainWnd = nullptr;

 protected:
  // Builds the main dialog (from args, when its constructor takes any),
  // makes it the main window, runs it modally, destroys it and returns
  // false: nothing is left for a message loop of the application's own.
  template <class MainDialog, class... Args>
  bool RunMainDialog(Args&&... args) {
    MainDialog dlg(std::forward<Args>(args)...);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return false;
  }

 private:
  QString programName_;
};

// A program's entry: the Qt application with Qt's Russian translation, the
// dialog layer's set-up (InitApplication with the program's name), then
// app.InitInstance().
// Returns the process's exit code, 0.
int RunWinApp(int argc, char** argv, WinApp& app);

}  // namespace vqd::gui
