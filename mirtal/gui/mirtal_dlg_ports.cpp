// The main dialog's device port and protocol settings: line settings of
// both ports, protocol choice, addresses, IEC 60870-5-101 fields, wiring,
// transformation ratios and the Ethernet controls, on the rules of
// mirtal/core/port_settings.h and port_controls.h.
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;
using namespace mirtal_gui;

// ---- port and protocol settings ----------------------------------------------

void CMirtalDlg::OnBnClickedThreeWire() {}
void CMirtalDlg::OnBnClickedFourWire() {}
void CMirtalDlg::OnEnChangePort1Address() {}
void CMirtalDlg::OnEnChangePort2Address() {}
void CMirtalDlg::OnCbnSelchangeAsduAddressSize() {}
void CMirtalDlg::OnCbnSelchangeProtocol1() {}
void CMirtalDlg::OnCbnSelchangeProtocol2() {}
void CMirtalDlg::OnCbnSelchangeIoaSize() {}
void CMirtalDlg::OnCbnSelchangeCotSize() {}
void CMirtalDlg::OnCbnSelchangePort1Baud() {}
void CMirtalDlg::OnCbnSelchangePort2Baud() {}
void CMirtalDlg::OnEnKillfocusVoltageRatio() {}
void CMirtalDlg::OnEnKillfocusCurrentRatio() {}
void CMirtalDlg::OnCbnSetfocusAsduType() {}

void CMirtalDlg::DecodePort1Mode(uint8_t mode) {
  mirtal::LineCombos line = ReadLineCombos(*this, IDC_BAUD1, IDC_STOP1, IDC_PARITY1);
  const mirtal::LineModeDecoding d = mirtal::DecodePortMode(mode, line);
  WriteLineCombos(*this, IDC_BAUD1, IDC_STOP1, IDC_PARITY1, line);
  m_nProtocol1 = d.protocol;
  m_nTransferMode = d.transferMode;
}

void CMirtalDlg::DecodePort2Mode(uint8_t mode) {
  mirtal::LineCombos line = ReadLineCombos(*this, IDC_BAUD2, IDC_STOP2, IDC_PARITY2);
  const mirtal::LineModeDecoding d = mirtal::DecodePortMode(mode, line);
  WriteLineCombos(*this, IDC_BAUD2, IDC_STOP2, IDC_PARITY2, line);
  m_nProtocol2 = d.protocol;
  m_nTransferMode = d.transferMode;
}

uint8_t CMirtalDlg::EncodePort1Mode() {
  return mirtal::EncodePortMode(ReadLineCombos(*this, IDC_BAUD1, IDC_STOP1, IDC_PARITY1), m_nProtocol1);
}

uint8_t CMirtalDlg::EncodePort2Mode() {
  return mirtal::EncodePort2Mode(ReadLineCombos(*this, IDC_BAUD2, IDC_STOP2, IDC_PARITY2), m_nProtocol2, m_bEthernet);
}

void CMirtalDlg::ResetPortControls() {
  mirtal::PortCombos combos = ReadPortCombos(*this);
  const mirtal::ControlChanges changes = mirtal::ResetPortControls(combos);
  WritePortCombos(*this, combos);
  ApplyControlChanges(*this, changes);
}

void CMirtalDlg::FillProtocolCombos() {
  mirtal::PortCombos combos = ReadPortCombos(*this);
  const mirtal::PortFlags flags{m_bEthernet, m_bExtendedProtocol, m_nProtocol1, m_nProtocol2};
  const mirtal::ControlChanges changes = mirtal::FillProtocolCombos(flags, combos);
  WritePortCombos(*this, combos);
  ApplyControlChanges(*this, changes);
}

void CMirtalDlg::UpdateProtocolControls() {
  mirtal::PortCombos combos = ReadPortCombos(*this);
  const mirtal::PortFlags flags{m_bEthernet, m_bExtendedProtocol, m_nProtocol1, m_nProtocol2};
  const mirtal::ControlChanges changes = mirtal::UpdateProtocolControls(flags, combos);
  WritePortCombos(*this, combos);
  ApplyControlChanges(*this, changes);
}

void CMirtalDlg::EnableIpControls(bool enable) { ApplyControlChanges(*this, mirtal::EnableIpControls(enable)); }

// Not built yet.
void CMirtalDlg::ApplyIec101Defaults(bool /*recompute*/) {}
void CMirtalDlg::IecOptionsToChecks() {}
uint8_t CMirtalDlg::ChecksToIecOptions() { return m_nIecOptions; }
