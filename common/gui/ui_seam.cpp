#include "common/gui/ui_seam.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "common/gui/application.h"
#include "common/gui/dialog.h"
#include "common/gui/win_types.h"

namespace vqd::gui {

namespace {

// Runs a modal box or dialog. When it ends, the window it belongs to (its
// owner's, else the one that was active when it opened, else the innermost
// modal one: the program's main dialog) gets the focus back. Pop-up lists
// it leaves open close with it (the file dialog's completion list stays up
// after Enter has chosen a file): Qt takes no activation of a window while
// a pop-up is open, and the focus given back would be lost.
int RunModalLoop(QDialog& dialog, QWidget* owner) {
  const QPointer<QWidget> window = owner                          ? owner->window()
                                   : QApplication::activeWindow() ? QApplication::activeWindow()
                                                                  : QApplication::activeModalWidget();
  const QMetaObject::Connection closePopups = QObject::connect(&dialog, &QDialog::finished, &dialog, [] {
    for (QWidget* popup = QApplication::activePopupWidget(); popup;) {
      popup->close();
      QWidget* next = QApplication::activePopupWidget();
      popup = next != popup ? next : nullptr;
    }
  });
  // What the running handler's waits left queued is taken in before the
  // box blocks its windows.
  if (QtTimerBackend* timers = ApplicationTimers()) timers->TakeInputLeftByWaits();
  const int result = dialog.exec();
  QObject::disconnect(closePopups);
  ReturnFocusTo(window);
  return result;
}

class RealUi : public UiSeam {
 public:
  int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags) override {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & MB_ICONMASK) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (flags & MB_TYPEMASK) {
      case MB_OKCANCEL: {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        RunModalLoop(box, owner);
        return box.clickedButton() == ok ? IDOK : IDCANCEL;
      }
      case MB_YESNO: {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        RunModalLoop(box, owner);
        return box.clickedButton() == no ? IDNO : IDYES;
      }
      default: {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        RunModalLoop(box, owner);
        return IDOK;
      }
    }
  }

  std::optional<QString> FileDialog(QWidget* owner, const FileDialogRequest& r) override {
    // Over the window its owner belongs to, also when the owner is a
    // captionless pop-up: centred over a small pop-up near the screen's
    // edge, the dialog would be pushed into the screen's corner. The focus
    // still goes back to the owner's window when it closes.
    QWidget* over = owner ? owner->window() : nullptr;
    while (over && over->windowFlags().testFlag(Qt::FramelessWindowHint) && over->parentWidget()) {
      over = over->parentWidget()->window();
    }
    QFileDialog dialog(over, r.title);
    dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(r.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = FilterToQt(r.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!r.defaultExt.isEmpty()) dialog.setDefaultSuffix(r.defaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    if (!r.initialDir.isEmpty()) dialog.setDirectory(r.initialDir);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    if (RunModalLoop(dialog, owner) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
  }

  int RunModal(Dialog& dialog) override { return RunModalLoop(dialog, dialog.parentWidget()); }
};

RealUi& Real() {
  static RealUi real;
  return real;
}

UiSeam* g_ui = nullptr;

QString& ProgramNameStore() {
  static QString name;
  return name;
}

}  // namespace

void ReturnFocusTo(QWidget* window) {
  while (window && !window->isVisible()) window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (window) window->activateWindow();
}

UiSeam& Ui() { return g_ui ? *g_ui : Real(); }
void SetUi(UiSeam* ui) { g_ui = ui; }

void SetProgramName(const QString& name) { ProgramNameStore() = name; }

QString ProgramName() {
  const QString& name = ProgramNameStore();
  return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

int AppMessageBox(const QString& text, unsigned flags) { return Ui().MessageBox(nullptr, text, ProgramName(), flags); }

const FrameworkTexts& GetFrameworkTexts() {
  static const FrameworkTexts texts = {
      QStringLiteral("Введите целое число."), QStringLiteral("Введите положительное целое число."),
      QStringLiteral("Введите целое число от 0 до 255."), QStringLiteral("Введите целое число от %1 до %2."),
      QStringLiteral("Недопустимый аргумент.")};
  return texts;
}

void ReportInvalidArgument(QWidget* owner) {
  Ui().MessageBox(owner, GetFrameworkTexts().invalidArgument, ProgramName(), MB_OK | MB_ICONEXCLAMATION);
}

QStringList FilterToQt(const QString& filter) {
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already shows its patterns is kept as it is.
    if (parts[i].contains(QLatin1Char('(')))
      out << parts[i].left(parts[i].indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    else
      out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return out;
}

}  // namespace vqd::gui
