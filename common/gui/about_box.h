// The about box that a program opens from its window menu (dialog 100): the
// program's icon, a version line, a second line and the OK button. Every
// program passes its own texts; the layout is the same for all. With the
// window-menu entry that leads there.
#pragma once

#include <QString>

#include "common/gui/dialog.h"
#include "common/gui/dialog_template.h"
#include "common/gui/win_types.h"

namespace vqd::gui {

// The text of the second line, which no program's resources fix.
inline constexpr char kAboutSecondLine[] = "(c) VQD service suite";

// What sets one program's about box apart.
struct AboutBoxTexts {
  QString caption;      // "About Mirtal 4"
  QString versionLine;  // "Mirtal 4 Version 1.0"
  QString menuText;     // the window-menu entry, "&About Mirtal 4"
  QString secondLine = QString::fromUtf8(kAboutSecondLine);
  // The template's font and size in dialog units.
  QString fontName = QStringLiteral("MS Sans Serif");
  int cx = 235;
  int cy = 55;
};

// Template IDD_ABOUTBOX for the texts: icon IDR_MAINFRAME at (11, 17) in a
// 20 x 20 frame, the version line at (40, 10), 119 x 8, the second line at
// (40, 25), 177 x 8, the default push button "OK" (IDOK) at (178, 7),
// 50 x 14.
DialogTemplate AboutBoxTemplate(const AboutBoxTexts& texts);

// The about box: no handlers of its own; OK and Esc end it. The program's
// icon must be registered (RegisterIcon) before the box is shown.
class CAboutDlg : public Dialog {
 public:
  explicit CAboutDlg(const AboutBoxTexts& texts, QWidget* parent = nullptr);
};

// The main dialog's OnInitDialog step for the about entry: a separator and
// the entry IDM_ABOUTBOX with the menu text; nothing when the text is empty.
void AppendAboutMenuItem(Dialog& dlg, const QString& menuText);

// Whether a window-menu command is the about entry (the platform keeps the
// low four bits of a command for itself).
constexpr bool IsAboutCommand(unsigned id) { return (id & 0xFFF0) == IDM_ABOUTBOX; }

// The main dialog's OnSysCommand step for the about entry: when id is its
// command, shows the about box with the texts modally and returns true;
// otherwise false, and the command is the caller's to pass on.
bool ShowAboutBoxOnCommand(unsigned id, const AboutBoxTexts& texts, QWidget* parent = nullptr);

}  // namespace vqd::gui
