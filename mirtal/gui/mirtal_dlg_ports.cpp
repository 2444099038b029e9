// The main dialog's device port and protocol settings: line settings of
// both ports, protocol choice, addresses, IEC 60870-5-101 fields, wiring,
// transformation ratios and the Ethernet controls, on the rules of
// mirtal/core (line_combos.h, port_protocol.h, device_address.h,
// iec101_settings.h, wiring.h, ratio_edits.h) and port_controls.h.
#include <QLineEdit>
#include <QSignalBlocker>

#include <optional>
#include <string>

#include "common/core/iec_options.h"
#include "common/core/ratio_block.h"
#include "mirtal/core/device_address.h"
#include "mirtal/core/iec101_settings.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/port_protocol.h"
#include "mirtal/core/ratio_edits.h"
#include "mirtal/core/wiring.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;
using namespace mirtal_gui;
using mirtal::DevicePort;

namespace {

// Marks a port handler as running for as long as it runs (see
// m_nPortHandlersRunning).
class PortHandlerScope {
 public:
  explicit PortHandlerScope(CMirtalDlg& dlg) : count_(dlg.m_nPortHandlersRunning) { ++count_; }
  ~PortHandlerScope() { --count_; }
  PortHandlerScope(const PortHandlerScope&) = delete;
  PortHandlerScope& operator=(const PortHandlerScope&) = delete;

 private:
  int& count_;
};

int AddressEditId(DevicePort port) { return port == DevicePort::kPort1 ? IDC_ADDRESS1 : IDC_ADDRESS2; }
int AddressSpinId(DevicePort port) { return port == DevicePort::kPort1 ? IDC_ADDRESS1_SPIN : IDC_ADDRESS2_SPIN; }

// Shows a corrected address in the port's edit. Only that edit is written,
// and without a text-change notification: reloading every control here
// would throw away what the user typed into the others and not yet
// confirmed, and the notification would run the address handler again.
void ShowAddress(CMirtalDlg& dlg, DevicePort port, long long address) {
  QLineEdit* edit = dlg.Edit(AddressEditId(port));
  if (!edit) return;
  const QString text = QString::number(address);
  if (edit->text() == text) return;
  const QSignalBlocker blocker(edit);
  edit->setText(text);
}

// The spin step behind the current text of a port's address edit: the last
// recorded step of the port's spin, when the edit shows exactly the number
// that step leads to. A text typed after the step is taken as typed.
std::optional<mirtal::SpinStep> StepBehindText(const CMirtalDlg& dlg, DevicePort port, const std::string& text) {
  const std::optional<SpinStepRecord>& step = dlg.m_lastSpinStep;
  if (!step || step->spinId != AddressSpinId(port)) return std::nullopt;
  const long long a = static_cast<long long>(step->position) + step->delta;
  if (text != std::to_string(a)) return std::nullopt;
  return mirtal::SpinStep{step->position, step->delta};
}

// The address limits of a port: a spin step stores its value at once; then
// a MODBUS address of 0 or less becomes 247 silently and one above 247
// shows the limit and becomes 247; IEC and "ExtDev" likewise with 254 or
// 65534, a negative address becoming the limit silently.
void LimitAddress(CMirtalDlg& dlg, DevicePort port, std::optional<mirtal::SpinStep> step) {
  if (!dlg.m_bInitDone) return;
  const bool first = port == DevicePort::kPort1;
  uint32_t& address = first ? dlg.m_nAddress1 : dlg.m_nAddress2;
  const uint8_t protocol = first ? dlg.m_nProtocol1 : dlg.m_nProtocol2;
  std::string text;
  dlg.GetDlgItemText(AddressEditId(port), text);

  if (step) {
    const long long a = static_cast<long long>(step->position) + step->delta;
    if (a >= 0) {
      address = static_cast<uint32_t>(a);
      ShowAddress(dlg, port, a);
    }
  }
  const mirtal::AddressCheck check = mirtal::CheckAddress(text, step, protocol, dlg.m_nAsduAddressSize);
  if (check.message) dlg.MessageBox(check.message->text, check.message->caption, MB_OK);
  if (check.address) {
    address = static_cast<uint32_t>(*check.address);
    ShowAddress(dlg, port, *check.address);
  }
}

// A protocol chosen in a port's protocol combo: the model's variant digit
// decides which protocol the port gets; a refused choice is replaced in the
// combo. Then the address is limited for the new protocol and the controls
// follow it.
void ChooseProtocolFor(CMirtalDlg& dlg, DevicePort port) {
  const bool first = port == DevicePort::kPort1;
  if (!first) ApplyControlChanges(dlg, mirtal::EnableCyclicControls(false));
  dlg.UpdateData(true);
  ComboBox* combo = first ? dlg.m_cbProtocol1 : dlg.m_cbProtocol2;
  const mirtal::ProtocolChoice choice =
      mirtal::ChooseProtocol(port, SelectedText(combo), mirtal::VariantDigit(dlg.m_nModel), dlg.m_bEthernet);
  if (!choice.select.empty()) SelectComboItem(combo, choice.select);
  if (choice.transferMode) dlg.m_nTransferMode = *choice.transferMode;
  if (choice.cyclicControlsEnabled.value_or(false)) ApplyControlChanges(dlg, mirtal::EnableCyclicControls(true));
  (first ? dlg.m_nProtocol1 : dlg.m_nProtocol2) = choice.code;

  LimitAddress(dlg, port, std::nullopt);
  dlg.UpdateProtocolControls();
  dlg.RefreshSetpointColumns();
  dlg.UpdateData(false);
}

// Older models cannot run 38400 baud or faster: the combo shows 19200.
void LimitBaud(const CMirtalDlg& dlg, ComboBox* combo) {
  if (const std::optional<std::string> text = mirtal::LimitBaudForModel(SelectedText(combo), dlg.m_nModel)) {
    SelectComboItem(combo, *text);
  }
}

// A size combo's number into its member; a combo without a selection
// leaves the member as it was.
void TakeComboNumber(const ComboBox* combo, uint8_t& member) {
  if (const std::optional<uint8_t> n = mirtal::ComboNumber(SelectedText(combo))) member = *n;
}

// The ratio edit of a kind has lost the focus: its value, limited to
// 1..100000, goes to its two hidden phase edits too, and the six edits give
// the 18-byte ratio block.
void ApplyRatio(CMirtalDlg& dlg, mirtal::RatioKind kind) {
  // A message box of a running handler takes the focus; the user has not
  // left the edit, and it gets the focus back when the box closes.
  if (dlg.m_nPortHandlersRunning > 0) return;
  const PortHandlerScope scope(dlg);
  dlg.RatioBlock.clear();
  dlg.UpdateData(true);
  mirtal::RatioTexts texts;
  for (size_t i = 0; i < vqd::kRatioCount; ++i) dlg.GetDlgItemText(IDC_VOLTAGE_RATIO_A + static_cast<int>(i), texts[i]);
  const mirtal::RatioEdit edit = mirtal::ApplyRatioEdit(kind, texts);
  const size_t firstEdit = kind == mirtal::RatioKind::kVoltage ? 0 : 3;
  for (size_t i = firstEdit; i < firstEdit + 3; ++i) {
    dlg.SetDlgItemText(IDC_VOLTAGE_RATIO_A + static_cast<int>(i), edit.texts[i]);
  }
  dlg.UpdateData(false);
  dlg.RatioBlock = edit.block;
  dlg.RefreshSetpointColumns();
}

mirtal::PortFlags PortFlagsOf(const CMirtalDlg& dlg) {
  return {dlg.m_bEthernet, dlg.m_bExtendedProtocol, dlg.m_nProtocol1, dlg.m_nProtocol2};
}

}  // namespace

// ---- handlers ----------------------------------------------------------------

void CMirtalDlg::OnCbnSelchangeProtocol1() {
  const PortHandlerScope scope(*this);
  ChooseProtocolFor(*this, DevicePort::kPort1);
}

void CMirtalDlg::OnCbnSelchangeProtocol2() {
  const PortHandlerScope scope(*this);
  ChooseProtocolFor(*this, DevicePort::kPort2);
}

void CMirtalDlg::OnEnChangePort1Address() {
  const PortHandlerScope scope(*this);
  std::string text;
  GetDlgItemText(IDC_ADDRESS1, text);
  LimitAddress(*this, DevicePort::kPort1, StepBehindText(*this, DevicePort::kPort1, text));
}

void CMirtalDlg::OnEnChangePort2Address() {
  const PortHandlerScope scope(*this);
  std::string text;
  GetDlgItemText(IDC_ADDRESS2, text);
  LimitAddress(*this, DevicePort::kPort2, StepBehindText(*this, DevicePort::kPort2, text));
}

void CMirtalDlg::OnCbnSelchangePort1Baud() { LimitBaud(*this, m_cbBaud1); }

void CMirtalDlg::OnCbnSelchangePort2Baud() { LimitBaud(*this, m_cbBaud2); }

void CMirtalDlg::OnCbnSelchangeAsduAddressSize() {
  const PortHandlerScope scope(*this);
  UpdateData(true);
  TakeComboNumber(m_cbAsduAddressSize, m_nAsduAddressSize);
  if (m_nProtocol1 == vqd::kProtocolIec) ApplyIec101Defaults(false);
  else RestoreTemplateRows(false);
  UpdateData(false);
}

void CMirtalDlg::OnCbnSelchangeIoaSize() {
  const PortHandlerScope scope(*this);
  UpdateData(true);
  TakeComboNumber(m_cbIoaSize, m_nIoaSize);
  UpdateData(false);
}

void CMirtalDlg::OnCbnSelchangeCotSize() {
  const PortHandlerScope scope(*this);
  UpdateData(true);
  TakeComboNumber(m_cbCotSize, m_nCotSize);
  UpdateData(false);
}

// Each time the ASDU-type combo gets the focus its list is renewed with the
// five types, keeping the type that was selected ("9" when none was).
void CMirtalDlg::OnCbnSetfocusAsduType() { WriteCombo(m_cbAsduType, mirtal::RefillAsduTypeCombo(ReadCombo(m_cbAsduType))); }

// The wiring; the register list is repainted, since in a three-wire network
// it draws the four-wire-only rows in another colour.
void CMirtalDlg::OnBnClickedThreeWire() {
  const PortHandlerScope scope(*this);
  UpdateData(true);
  m_nWiring = mirtal::kWiringThreeWire;
  Invalidate();
}

void CMirtalDlg::OnBnClickedFourWire() {
  const PortHandlerScope scope(*this);
  UpdateData(true);
  m_nWiring = mirtal::kWiringFourWire;
  Invalidate();
}

void CMirtalDlg::OnEnKillfocusVoltageRatio() { ApplyRatio(*this, mirtal::RatioKind::kVoltage); }

void CMirtalDlg::OnEnKillfocusCurrentRatio() { ApplyRatio(*this, mirtal::RatioKind::kCurrent); }

// ---- line-mode bytes -----------------------------------------------------------

namespace {

// Selects a port's line combos from a line-mode byte; the port's protocol
// code and the transfer mode follow from it.
void DecodeLineCombos(CMirtalDlg& dlg, uint8_t mode, int baudId, int stopId, int parityId, uint8_t& protocol) {
  mirtal::LineCombos line = ReadLineCombos(dlg, baudId, stopId, parityId);
  const mirtal::LineModeDecoding d = mirtal::DecodePortMode(mode, line);
  WriteLineCombos(dlg, baudId, stopId, parityId, line);
  protocol = d.protocol;
  dlg.m_nTransferMode = d.transferMode;
}

}  // namespace

void CMirtalDlg::DecodePort1Mode(uint8_t mode) {
  DecodeLineCombos(*this, mode, IDC_BAUD1, IDC_STOP1, IDC_PARITY1, m_nProtocol1);
}

void CMirtalDlg::DecodePort2Mode(uint8_t mode) {
  DecodeLineCombos(*this, mode, IDC_BAUD2, IDC_STOP2, IDC_PARITY2, m_nProtocol2);
}

uint8_t CMirtalDlg::EncodePort1Mode() {
  return mirtal::EncodePortMode(ReadLineCombos(*this, IDC_BAUD1, IDC_STOP1, IDC_PARITY1), m_nProtocol1);
}

uint8_t CMirtalDlg::EncodePort2Mode() {
  return mirtal::EncodePort2Mode(ReadLineCombos(*this, IDC_BAUD2, IDC_STOP2, IDC_PARITY2), m_nProtocol2, m_bEthernet);
}

// ---- protocol controls ---------------------------------------------------------

void CMirtalDlg::ResetPortControls() {
  mirtal::PortCombos combos = ReadPortCombos(*this);
  const mirtal::ControlChanges changes = mirtal::ResetPortControls(combos);
  WritePortCombos(*this, combos);
  ApplyControlChanges(*this, changes);
}

void CMirtalDlg::FillProtocolCombos() {
  mirtal::PortCombos combos = ReadPortCombos(*this);
  const mirtal::ControlChanges changes = mirtal::FillProtocolCombos(PortFlagsOf(*this), combos);
  WritePortCombos(*this, combos);
  ApplyControlChanges(*this, changes);
}

void CMirtalDlg::UpdateProtocolControls() {
  mirtal::PortCombos combos = ReadPortCombos(*this);
  const mirtal::ControlChanges changes = mirtal::UpdateProtocolControls(PortFlagsOf(*this), combos);
  WritePortCombos(*this, combos);
  ApplyControlChanges(*this, changes);
}

void CMirtalDlg::EnableIpControls(bool enable) { ApplyControlChanges(*this, mirtal::EnableIpControls(enable)); }

// ---- IEC 60870-5-101 ------------------------------------------------------------

void CMirtalDlg::ApplyIec101Defaults(bool recompute) {
  const PortHandlerScope scope(*this);
  const mirtal::Iec101Defaults defaults = mirtal::Iec101DefaultsFor(m_nAsduAddressSize);
  m_nProtocol1 = defaults.protocol1;
  m_nTransferMode = defaults.transferMode;
  m_nCellSize = defaults.cellSize;
  UpdateData(false);
  if (recompute) OnEnChangeCellSize();
  const mirtal::SpinRange range = mirtal::IecAddressSpinRange(m_nAsduAddressSize);
  if (m_spinAddress1) m_spinAddress1->SetRange(range.min, range.max);
  if (m_spinAddress2) m_spinAddress2->SetRange(range.min, range.max);
}

void CMirtalDlg::IecOptionsToChecks() {
  const vqd::IecOptionChecks checks = vqd::IecOptionsToChecks(m_nIecOptions);
  m_bE5Fc0 = checks.e5Fc0;
  m_bE5Fc11 = checks.e5Fc11;
  m_bE5Fc9 = checks.e5Fc9;
}

uint8_t CMirtalDlg::ChecksToIecOptions() {
  m_nIecOptions = vqd::ChecksToIecOptions({m_bE5Fc0, m_bE5Fc11, m_bE5Fc9});
  return m_nIecOptions;
}
