// The layout in the dialog: the series decides which quantities the line
// combos offer, the current screen which column of the layout they show and
// edit; the screen count enables the screen radios in use.
#include <QAbstractButton>

#include "panels/dorvane/gui/hexlu_dlg.h"

using namespace vqd::gui;

const dorvane::QuantityList& CHexluDlg::ListOfLine(int line) const {
  const dorvane::DisplaySeries& series = profile_.series.at(static_cast<size_t>(listSeries_));
  return line < 4 ? series.lines1to4 : series.lines5to8;
}

void CHexluDlg::ChooseSeries(int series, int lists) {
  m_nSeries = series;
  FillLineLists(lists);
}

// Codes held: the stored codes stay, and a line whose quantity the series
// does not offer keeps its code and shows no selection. List indices held:
// every line of every screen becomes "пусто".
void CHexluDlg::FillLineLists(int seriesIndex) {
  const dorvane::DisplaySeries& series = profile_.series.at(static_cast<size_t>(seriesIndex));
  listSeries_ = seriesIndex;
  if (profile_.layoutAsListIndices) {
    for (size_t k = 0; k < ScreenLineCodes.size(); ++k) {
      ScreenLineCodes[k] = ListOfLine(static_cast<int>(k % 8)).CodeAt(0);
      ScreenLineIndices[k] = 0;
    }
  }
  for (int line = 0; line < 8; ++line) {
    ComboBox* combo = m_cbLine[line];
    combo->ResetContent();
    const dorvane::QuantityList& list = ListOfLine(line);
    const int items = line < 4 ? series.items1to4 : series.items5to8;
    for (int i = 0; i < items && i < list.Size(); ++i) combo->AddString(QString::fromStdString(list.names[static_cast<size_t>(i)]));
  }
  ShowScreen(m_nScreen);
}

void CHexluDlg::ShowScreen(int screen) {
  if (screen < 0 || screen >= profile_.frame.screens) return;
  const size_t first = static_cast<size_t>(screen * profile_.frame.linesPerScreen);
  for (int line = 0; line < 8; ++line) {
    const size_t k = first + static_cast<size_t>(line);
    ScreenLineIndices[k] = static_cast<int8_t>(ListOfLine(line).IndexOfCode(ScreenLineCodes[k]));
  }
  for (ComboBox* combo : m_cbLine) combo->SetCurSel(-1);
  // An index beyond the series' share of the list selects nothing.
  for (int line = 0; line < 8; ++line) m_cbLine[line]->SetCurSel(ScreenLineIndices[first + static_cast<size_t>(line)]);
  m_nScreen = screen;
}

void CHexluDlg::OnLineChosen(int line) {
  const int index = m_cbLine[line]->GetCurSel();
  if (index < 0) return;
  const size_t k = static_cast<size_t>(m_nScreen * profile_.frame.linesPerScreen + line);
  ScreenLineCodes[k] = ListOfLine(line).CodeAt(index);
  ScreenLineIndices[k] = static_cast<int8_t>(index);
}

// Only the radio at the boundary between the old and the new count
// changes: the up-down steps the count by one. The rule runs over all the
// screen radios, also a hidden one beyond the screens in use.
void CHexluDlg::OnEnChangeScreenCount() {
  const int screens = profile_.screenRadios;
  if (m_nScreenCount < 1 || m_nScreenCount > screens) return;
  UpdateData(true);
  SetItemFocus(IDC_SCREEN1);
  const int n = m_nScreenCount;
  const int p = m_nPrevScreenCount;
  if (n >= 1 && n < screens) {
    // n screens: leaving more disables the first radio past n, coming from
    // fewer enables radio n.
    if (p > n) EnableWindow(kScreenRadioIds[n], false);
    else if (n > 1) EnableWindow(kScreenRadioIds[n - 1], true);
  } else if (n == screens) {
    EnableWindow(kScreenRadioIds[n - 1], true);
  }
  m_nPrevScreenCount = n;
  UpdateData(false);
}

void CHexluDlg::EnableScreensForCount(int count) {
  if (count < 1 || count > profile_.frame.screens) return;
  for (int s = 1; s < profile_.screenRadios; ++s) EnableWindow(kScreenRadioIds[s], s < count);
}
