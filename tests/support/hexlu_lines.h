// What Dorvane's dialog shows, for the tests of both series.
#pragma once

#include <QString>

#include <vector>

#include "panels/dorvane/gui/hexlu_dlg.h"

namespace vqd::test {

// The texts the eight line combos show for the current screen.
inline std::vector<QString> LinesShown(const CHexluDlg& d) {
  std::vector<QString> out;
  for (int id = IDC_LINE1; id <= IDC_LINE8; ++id) out.push_back(d.Combo(id)->GetSelText());
  return out;
}

}  // namespace vqd::test
