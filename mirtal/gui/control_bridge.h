// Moves the main dialog's combos into the plain values that the port rules
// of mirtal/core work on and back, applies the enable states and texts
// those rules return, and shows the message boxes of mirtal/core/messages.h.
#pragma once

#include <string>
#include <string_view>

#include "common/gui/dialog.h"
#include "mirtal/core/combo_state.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/messages.h"
#include "mirtal/core/port_controls.h"

namespace mirtal_gui {

mirtal::ComboState ReadCombo(const vqd::gui::ComboBox* combo);
// Refills the items only when they differ, then selects; raises no
// selection-change notification.
void WriteCombo(vqd::gui::ComboBox* combo, const mirtal::ComboState& state);
// Selects the item whose text equals text; when there is none the selection
// stays as it was and the result is false. No selection-change notification.
bool SelectComboItem(vqd::gui::ComboBox* combo, const std::string& text);
// The selected item's text, "" when nothing is selected.
std::string SelectedText(const vqd::gui::ComboBox* combo);

mirtal::LineCombos ReadLineCombos(const vqd::gui::Dialog& dlg, int baudId, int stopId, int parityId);
void WriteLineCombos(vqd::gui::Dialog& dlg, int baudId, int stopId, int parityId, const mirtal::LineCombos& line);

// Protocol combos 1029, 1055 and the line combos of both ports.
mirtal::PortCombos ReadPortCombos(const vqd::gui::Dialog& dlg);
void WritePortCombos(vqd::gui::Dialog& dlg, const mirtal::PortCombos& combos);

// Enable states (by the enable call or by style, as the rule says), texts,
// and the repaint.
void ApplyControlChanges(vqd::gui::Dialog& dlg, const mirtal::ControlChanges& changes);

// A status in its box (mirtal::ServiceStatusBox), OK only; detail follows
// the status text. The dialog's answer.
int ShowStatus(vqd::gui::Dialog& dlg, mirtal::ServiceStatus status, std::string_view detail = {});
// A message with one of the captions of messages.h.
int ShowMessage(vqd::gui::Dialog& dlg, std::string_view text, std::string_view caption,
                unsigned flags = vqd::gui::MB_OK);

}  // namespace mirtal_gui
