// The about box (dialog 100).
#pragma once

#include "common/gui/dialog.h"

// AboutTemplate decodes this as UTF-8, so non-ASCII characters must be stored that way.
inline const char kAboutSecondLine[] = "(c) VQD service suite";

vqd::gui::DialogTemplate AboutTemplate();

class CAboutDlg : public vqd::gui::Dialog {
 public:
  CAboutDlg();
};
