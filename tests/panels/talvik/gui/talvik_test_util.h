// What Talvik's dialog shows, for its tests.
#pragma once

#include <QString>

#include <vector>

#include "panels/talvik/gui/talvik_dlg.h"

// The texts the three line combos show.
inline std::vector<QString> LinesShown(const CTalvikDlg& d) {
  std::vector<QString> out;
  for (int id = IDC_LINE1; id <= IDC_LINE3; ++id) out.push_back(d.Combo(id)->GetSelText());
  return out;
}
