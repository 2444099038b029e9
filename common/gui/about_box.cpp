/*
 * Builds the about box from a program's texts and ties it to the window menu: AppendAboutMenuItem
 * adds the entry, and ShowAboutBoxOnCommand answers its command with a modal box.
 */
#include "common/gui/about_box.h"

namespace vqd::gui {

DialogTemplate AboutBoxTemplate(const AboutBoxTexts& texts) {
  DialogTemplate t;
  t.id = IDD_ABOUTBOX;
  t.caption = texts.caption;
  t.fontName = texts.fontName;
  t.cx = texts.cx;
  t.cy = texts.cy;
  t.controls = {
      {IDC_STATIC, ControlKind::Icon, {}, 11, 17, 20, 20, 0, {}, IDR_MAINFRAME},
      {IDC_STATIC, ControlKind::Label, texts.versionLine, 40, 10, 119, 8},
      {IDC_STATIC, ControlKind::Label, texts.secondLine, 40, 25, 177, 8},
      {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), 178, 7, 50, 14, kGroup},
  };
  return t;
}

CAboutDlg::CAboutDlg(const AboutBoxTexts& texts, QWidget* parent) : Dialog(AboutBoxTemplate(texts), parent) {}

void AppendAboutMenuItem(Dialog& dlg, const QString& menuText) {
  // Leaving before the separator is added keeps a stray line out of the menu.
  if (menuText.isEmpty()) return;
  dlg.AppendSystemMenuSeparator();
  dlg.AppendSystemMenuItem(IDM_ABOUTBOX, menuText);
}

bool ShowAboutBoxOnCommand(unsigned id, const AboutBoxTexts& texts, QWidget* parent) {
  if (!IsAboutCommand(id)) return false;
  CAboutDlg dlg(texts, parent);
  // DoModal returns only once the box is closed, so dlg can live on the stack.
  dlg.DoModal();
  return true;
}

}  // namespace vqd::gui
