/*
 * Describes the about box in code as a DialogTemplate, which the constructor passes to the Dialog
 * base. InitMirtalResources runs in the constructor body, so the template is built and the base
 * constructed before it is called.
 */
#include "mirtal/gui/about_dlg.h"

#include "mirtal/gui/mirtal_app.h"
#include "mirtal/gui/resource.h"

using namespace vqd::gui;

DialogTemplate AboutTemplate() {
  DialogTemplate t;
  t.id = IDD_ABOUTBOX;
  t.caption = QStringLiteral("About Mirtal 4");
  t.cx = 235;
  t.cy = 55;
  t.controls = {
      {IDC_STATIC, ControlKind::Icon, {}, 11, 17, 20, 20, 0, {}, IDR_MAINFRAME},
      {IDC_STATIC, ControlKind::Label, QStringLiteral("Mirtal 4 Version 1.0"), 40, 10, 119, 8},
      {IDC_STATIC, ControlKind::Label, QString::fromUtf8(kAboutSecondLine), 40, 25, 177, 8},
      {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), 178, 7, 50, 14, kGroup},
  };
  return t;
}

CAboutDlg::CAboutDlg() : Dialog(AboutTemplate()) { InitMirtalResources(); }
