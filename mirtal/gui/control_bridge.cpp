/*
 * Carries values between the dialog's controls and the plain structs of the mirtal namespace,
 * converting between the toolkit's strings and UTF-8. The combo readers take a snapshot of items
 * and selection, and the writers put such a snapshot back. Further helpers apply a set of control
 * changes and show message boxes.
 */
#include "mirtal/gui/control_bridge.h"

#include "mirtal/gui/resource.h"

using vqd::gui::ComboBox;
using vqd::gui::Dialog;
using vqd::gui::FromUtf8;
using vqd::gui::ToUtf8;

namespace mirtal_gui {

// A null combo yields a default state, which WriteCombo would apply to an existing combo as real
// content.
mirtal::ComboState ReadCombo(const ComboBox* combo) {
  mirtal::ComboState state;
  if (!combo) return state;
  for (int i = 0; i < combo->GetCount(); ++i) state.items.push_back(ToUtf8(combo->GetLBText(i)));
  state.selected = combo->GetCurSel();
  return state;
}

void WriteCombo(ComboBox* combo, const mirtal::ComboState& state) {
  if (!combo) return;
  // The list is refilled only when its items differ, and emptied first because AddString adds to
  // what is there. The selection is set last, since its index refers to the new items.
  if (ReadCombo(combo).items != state.items) {
    combo->ResetContent();
    for (const std::string& item : state.items) combo->AddString(FromUtf8(item));
  }
  combo->SetCurSel(state.selected);
}

bool SelectComboItem(ComboBox* combo, const std::string& text) {
  if (!combo) return false;
  const int index = combo->FindStringExact(-1, FromUtf8(text));
  // Without an exact match the current selection stays as it was, and the caller learns of it from
  // the false result.
  if (index == vqd::gui::CB_ERR) return false;
  combo->SetCurSel(index);
  return true;
}

std::string SelectedText(const ComboBox* combo) { return combo ? ToUtf8(combo->GetSelText()) : std::string(); }

mirtal::LineCombos ReadLineCombos(const Dialog& dlg, int baudId, int stopId, int parityId) {
  mirtal::LineCombos line;
  line.baud = ReadCombo(dlg.Combo(baudId));
  line.stop = ReadCombo(dlg.Combo(stopId));
  line.parity = ReadCombo(dlg.Combo(parityId));
  return line;
}

void WriteLineCombos(Dialog& dlg, int baudId, int stopId, int parityId, const mirtal::LineCombos& line) {
  WriteCombo(dlg.Combo(baudId), line.baud);
  WriteCombo(dlg.Combo(stopId), line.stop);
  WriteCombo(dlg.Combo(parityId), line.parity);
}

mirtal::PortCombos ReadPortCombos(const Dialog& dlg) {
  mirtal::PortCombos c;
  c.protocol1 = ReadCombo(dlg.Combo(IDC_PROTOCOL1));
  c.protocol2 = ReadCombo(dlg.Combo(IDC_PROTOCOL2));
  c.line1 = ReadLineCombos(dlg, IDC_BAUD1, IDC_STOP1, IDC_PARITY1);
  c.line2 = ReadLineCombos(dlg, IDC_BAUD2, IDC_STOP2, IDC_PARITY2);
  return c;
}

void WritePortCombos(Dialog& dlg, const mirtal::PortCombos& c) {
  WriteCombo(dlg.Combo(IDC_PROTOCOL1), c.protocol1);
  WriteCombo(dlg.Combo(IDC_PROTOCOL2), c.protocol2);
  WriteLineCombos(dlg, IDC_BAUD1, IDC_STOP1, IDC_PARITY1, c.line1);
  WriteLineCombos(dlg, IDC_BAUD2, IDC_STOP2, IDC_PARITY2, c.line2);
}

// Enable states go first, then texts, and the repaint request comes last so that it follows all
// the changes.
void ApplyControlChanges(Dialog& dlg, const mirtal::ControlChanges& changes) {
  for (const auto& [id, state] : changes.enable) {
    if (state.byStyle) dlg.EnableByStyle(id, state.enabled);
    else dlg.EnableWindow(id, state.enabled);
  }
  for (const auto& [id, text] : changes.text) dlg.SetDlgItemText(id, text);
  if (changes.invalidate) dlg.Invalidate();
}

int ShowMessage(Dialog& dlg, std::string_view text, std::string_view caption, unsigned flags) {
  return dlg.MessageBox(std::string(text), std::string(caption), flags);
}

int ShowStatus(Dialog& dlg, mirtal::ServiceStatus status, std::string_view detail) {
  const mirtal::StatusBox box = mirtal::ServiceStatusBox(status);
  // Stays plain MB_OK when the box asks for neither of the two icons below.
  unsigned icon = vqd::gui::MB_OK;
  if (box.icon == mirtal::MessageIcon::kExclamation) icon = vqd::gui::MB_ICONEXCLAMATION;
  if (box.icon == mirtal::MessageIcon::kInformation) icon = vqd::gui::MB_ICONINFORMATION;
  std::string text(mirtal::ServiceStatusText(status));
  // The detail is joined without a separator, so a text that takes one must end in its own blank,
  // as kCannotOpen does before the port name.
  text += detail;
  return ShowMessage(dlg, text, box.caption, icon);
}

}  // namespace mirtal_gui
