// The places where a dialog waits for the user outside its own controls:
// message boxes, the open and save file dialogs and modal sub-dialogs. They
// all go through the UiSeam in force, so that a test can answer them
// without blocking (ScriptedUi, scripted_ui.h). The program runs on the
// real one (QMessageBox, QFileDialog, QDialog::exec).
#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vqd::gui {

class Dialog;

// An open or save file dialog as the programs ask for it.
struct FileDialogRequest {
  bool open = true;          // false: save
  QString title;             // empty: the platform's "Open" / "Save As"
  QString defaultExt;        // appended to a typed name without extension ("dat")
  QString fileName;          // initial file name
  QString filter;            // "Описание (*.dat)|*.dat|Все файлы (*.*)|*.*||"
  QString initialDir;
  bool overwritePrompt = false;  // a save dialog asks before replacing an existing file
};

class UiSeam {
 public:
  virtual ~UiSeam() = default;
  // flags: MB_OK / MB_OKCANCEL / MB_YESNO | MB_ICON...; returns IDOK,
  // IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) = 0;
  // The chosen path, nothing when the user cancelled. The dialog opens over
  // the owner's window, or over the window a captionless pop-up belongs to.
  virtual std::optional<QString> FileDialog(QWidget* owner, const FileDialogRequest& request) = 0;
  // Runs an initialised dialog modally and returns its result.
  virtual int RunModal(Dialog& dialog) = 0;
};

// The seam in force (the real one unless a test installed another).
UiSeam& Ui();
void SetUi(UiSeam* ui);  // nullptr restores the real one

class ScopedUi {
 public:
  explicit ScopedUi(UiSeam* ui) : previous_(&Ui()) { SetUi(ui); }
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  UiSeam* previous_;
};

// Gives the keyboard focus back to a window when one that had it goes away:
// a modal box or dialog that closes, or a pop-up that ends while it is the
// active window. The window becomes the active one again, and with it its
// control that had the focus, as the platform's modal loop and its hiding
// of an owned window do. A window manager does so on its own; on an X
// server without one nobody would, and keys would reach no window. A
// window that is hidden (or gone) passes the turn to the window it belongs
// to.
void ReturnFocusTo(QWidget* window);

// The program's name: the caption of the framework's own messages and of
// message boxes without a caption.
void SetProgramName(const QString& name);
QString ProgramName();

// A message box of the application (no owner; caption = program name).
int AppMessageBox(const QString& text, unsigned flags);

// The framework's own messages: the prompts of data exchange and the
// report of an invalid argument (an access past the end of a short array).
// One set for every program, in Russian as the programs' own texts.
struct FrameworkTexts {
  QString parseInt;         // no integer in a signed field
  QString parseUint;        // no positive integer in an unsigned field
  QString parseByte;        // no number 0..255 in a byte field
  QString intRange;         // an integer outside a range: %1 and %2 are its limits
  QString invalidArgument;  // an access past the end of a short array
};
const FrameworkTexts& GetFrameworkTexts();

// The framework's report of an invalid argument: its message with the
// program's name as caption and the exclamation icon.
void ReportInvalidArgument(QWidget* owner);

// The platform's filter text "Name|pattern|Name|pattern||" as Qt name
// filters ("Name (pattern)").
QStringList FilterToQt(const QString& filter);

}  // namespace vqd::gui
