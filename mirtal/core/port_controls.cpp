/*
 * Works out which port and protocol controls are enabled and what the group boxes and combos show,
 * as plain data without touching a window. UpdateProtocolControls is the widest rule: it disables
 * the protocol-specific controls, enables them again by the selected texts and, with the extended
 * protocol, merges in FillProtocolCombos. A control has one entry per ControlChanges, so the last
 * call for an id decides and the order of steps matters. Filling skips a combo that has items, so
 * changing the variant's list needs ResetPortControls first.
 */
#include "mirtal/core/port_controls.h"

#include <utility>

#include "common/core/text.h"
#include "mirtal/core/port_protocol.h"

namespace mirtal {

using vqd::Contains;

namespace {

// Fills an empty protocol combo for the variant and selects the code's item.
// Returns whether the combo was filled.
bool FillIfEmpty(ComboState& combo, DevicePort port, vqd::ProtocolCode code, bool ethernet) {
  // A filled combo keeps the user's selection; a changed protocol code alone does not move it.
  if (!combo.items.empty()) return false;
  combo = ComboState(ProtocolItems(port, ethernet));
  // The result of Select is not passed on: true means only that the list was loaded, not that the
  // code had an item.
  combo.Select(ProtocolItemForCode(port, code, ethernet));
  return true;
}

// The MODBUS and IEC branch of the protocol controls for one protocol text.
void EnableForProtocolText(std::string_view text, ControlChanges& changes) {
  // This only ever enables. The caller disables these controls first, and calling it for both
  // ports adds up: MODBUS on one and "МЭК" on the other leaves both groups enabled.
  if (Contains(text, "MODBUS")) {
    changes.EnableByStyle(port_id::kCellSizeSpin, true);
    changes.Enable(port_id::kCellSize, true);
  } else if (Contains(text, "МЭК")) {
    for (int id : {port_id::kAsduAddressSize, port_id::kIoaSize, port_id::kCotSize,
                   port_id::kAsduType, port_id::kE5Fc9, port_id::kE5Fc0}) {
      changes.EnableByStyle(id, true);
    }
  }
}

// An "ExtDev" port runs at 19200 baud, 1 stop bit, even parity.
void SelectExtDevLine(LineCombos& line) {
  // Changes only the selections; disabling the line combos is left to the caller.
  line.baud.Select("19200");
  line.stop.Select("1");
  line.parity.Select(vqd::kParityEvenText);
}

}  // namespace

// ---------------------------------------------------------------------------
// ControlChanges

void ControlChanges::Enable(int id, bool on) { enable[id] = {on, false}; }

// Shares the map with Enable, so a later call of either kind replaces both the state and the
// byStyle mark.
void ControlChanges::EnableByStyle(int id, bool on) { enable[id] = {on, true}; }

void ControlChanges::SetText(int id, std::string value) { text[id] = std::move(value); }

void ControlChanges::Merge(const ControlChanges& later) {
  for (const auto& [id, state] : later.enable) enable[id] = state;
  for (const auto& [id, value] : later.text) text[id] = value;
  // A repaint asked for by either step is kept; a later step cannot cancel it.
  invalidate = invalidate || later.invalidate;
}

std::optional<bool> ControlChanges::Enabled(int id) const {
  const auto it = enable.find(id);
  if (it == enable.end()) return std::nullopt;
  return it->second.enabled;
}

std::optional<std::string> ControlChanges::Text(int id) const {
  const auto it = text.find(id);
  if (it == text.end()) return std::nullopt;
  return it->second;
}

// ---------------------------------------------------------------------------
// Rules

ControlChanges ResetPortControls(PortCombos& combos) {
  ControlChanges changes;
  changes.SetText(port_id::kPort1Group, "RS-485");
  for (int id : {port_id::kPort2Baud, port_id::kPort2Stop, port_id::kPort2Parity,
                 port_id::kPort2Protocol, port_id::kPort2Group, port_id::kPort2AddressSpin}) {
    changes.EnableByStyle(id, false);
  }
  for (int id : {port_id::kPort2Address, port_id::kVoltageRatio, port_id::kCurrentRatio}) {
    changes.Enable(id, false);
  }
  // Clearing also matters for the next fill, since FillIfEmpty loads a list only into a combo
  // without items.
  combos.protocol1.Clear();
  combos.protocol2.Clear();
  changes.invalidate = true;
  return changes;
}

ControlChanges FillProtocolCombos(const PortFlags& flags, PortCombos& combos) {
  ControlChanges changes;
  // Holds for the RS-485 variant; the Ethernet branch overwrites it with "RS-485".
  changes.SetText(port_id::kPort1Group, "RS-485-1");
  if (!flags.ethernet) {
    for (int id : {port_id::kPort2Baud, port_id::kPort2Stop, port_id::kPort2Parity}) {
      changes.EnableByStyle(id, true);
    }
    changes.SetText(port_id::kPort2Group, "RS-485-2");
    changes.Enable(port_id::kPort2Address, true);
    for (int id : {port_id::kPort2Protocol, port_id::kPort2Group, port_id::kPort2AddressSpin}) {
      changes.EnableByStyle(id, true);
    }
    // Done on each RS-485 call, whereas the Ethernet branch touches the cyclic controls only when
    // it fills the port-2 combo.
    changes.Merge(EnableCyclicControls(false));
    FillIfEmpty(combos.protocol2, DevicePort::kPort2, flags.protocol2, false);
    FillIfEmpty(combos.protocol1, DevicePort::kPort1, flags.protocol1, false);
  } else {
    changes.Enable(port_id::kPort2Address, true);
    changes.EnableByStyle(port_id::kPort2AddressSpin, true);
    changes.EnableByStyle(port_id::kPort2Protocol, true);
    changes.SetText(port_id::kPort2Group, "Ethernet");
    changes.SetText(port_id::kPort1Group, "RS-485");
    changes.EnableByStyle(port_id::kPort2Group, true);
    // FillIfEmpty must stand first: it does the filling, and with the operands swapped a port 2
    // with another protocol would never get its list. When the combo already has items, the cyclic
    // controls are left as they are.
    if (FillIfEmpty(combos.protocol2, DevicePort::kPort2, flags.protocol2, true) &&
        flags.protocol2 == vqd::kProtocolIec) {
      changes.Merge(EnableCyclicControls(true));
    }
    FillIfEmpty(combos.protocol1, DevicePort::kPort1, flags.protocol1, true);
  }
  changes.invalidate = true;
  return changes;
}

ControlChanges UpdateProtocolControls(const PortFlags& flags, PortCombos& combos) {
  ControlChanges changes;
  // Everything that depends on a protocol starts disabled, so controls of a protocol no longer
  // chosen do not stay enabled. The enabling below must come after this.
  for (int id : {port_id::kAsduAddressSize, port_id::kIoaSize, port_id::kCotSize,
                 port_id::kAsduType, port_id::kE5Fc9, port_id::kE5Fc0, port_id::kCellSizeSpin}) {
    changes.EnableByStyle(id, false);
  }
  changes.Enable(port_id::kCellSize, false);

  // Port 1. An empty combo is filled with the RS-485 list (no "ExtDev"); a
  // combo with items but no selection reads as the empty text.
  if (!combos.protocol1.HasSelection() && combos.protocol1.items.empty()) {
    FillIfEmpty(combos.protocol1, DevicePort::kPort1, flags.protocol1, false);
  }
  // Read after the fill, so a newly loaded port-1 combo takes effect in this same call, unlike
  // port 2 below.
  const std::string text1 = combos.protocol1.SelectedText();
  EnableForProtocolText(text1, changes);
  const bool extDev1 = Contains(text1, vqd::kExtDevText);
  for (int id : {port_id::kPort1Baud, port_id::kPort1Stop, port_id::kPort1Parity}) {
    // Set in both directions, so leaving "ExtDev" enables the line again. The 19200, 1, even
    // selections stay until something else changes them.
    changes.EnableByStyle(id, !extDev1);
  }
  changes.Enable(port_id::kPort1Address, !extDev1);
  changes.Enable(port_id::kPort1AddressSpin, !extDev1);
  if (extDev1) SelectExtDevLine(combos.line1);

  // Port 2 exists in the image and the file only with the extended protocol.
  if (flags.extendedProtocol) {
    // Taken before the fill: if the combo is still empty, the text is empty too, and the protocol
    // that the fill selects enables or locks nothing until the next call.
    const std::string text2 = combos.protocol2.SelectedText();
    // Merged before the "ExtDev" test because the fill enables the port-2 address and, for RS-485,
    // its line combos. Merged afterwards, it would undo the disabling: 1057 would end enabled
    // instead of disabled.
    changes.Merge(FillProtocolCombos(flags, combos));
    EnableForProtocolText(text2, changes);
    if (Contains(text2, vqd::kExtDevText)) {
      for (int id : {port_id::kPort2Baud, port_id::kPort2Stop, port_id::kPort2Parity}) {
        changes.EnableByStyle(id, false);
      }
      // Replaces the enabled state that the fill has just given this control.
      changes.Enable(port_id::kPort2Address, false);
      changes.Enable(port_id::kPort2AddressSpin, false);
      SelectExtDevLine(combos.line2);
    }
  }
  changes.invalidate = true;
  return changes;
}

ControlChanges EnableIpControls(bool enable) {
  ControlChanges changes;
  for (int id : {port_id::kIpAddress, port_id::kIpMask, port_id::kIpGateway, port_id::kTcpPort}) {
    changes.Enable(id, enable);
  }
  return changes;
}

ControlChanges EnableCyclicControls(bool enable) {
  ControlChanges changes;
  for (int id : {port_id::kCyclic, port_id::kCyclicPeriod, port_id::kCyclicPeriodLabel}) {
    changes.Enable(id, enable);
  }
  return changes;
}

bool ExtDevInUse(std::string_view protocol1Text, std::string_view protocol2Text,
                 bool extendedProtocol) {
  // Without the extended protocol, port 2's text is ignored even if its combo still shows
  // "ExtDev".
  return Contains(protocol1Text, vqd::kExtDevText) ||
         (extendedProtocol && Contains(protocol2Text, vqd::kExtDevText));
}

ControlChanges RatioControls(bool extDevInUse, bool mappedModel) {
  ControlChanges changes;
  // The current ratio needs both conditions: with "ExtDev" on a mapped model only the voltage
  // ratio and its label are enabled.
  const bool current = extDevInUse && !mappedModel;
  changes.Enable(port_id::kVoltageRatio, extDevInUse);
  changes.Enable(port_id::kCurrentRatio, current);
  changes.EnableByStyle(port_id::kVoltageRatioLabel, extDevInUse);
  changes.EnableByStyle(port_id::kCurrentRatioLabel, current);
  return changes;
}

}  // namespace mirtal
