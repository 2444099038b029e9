/*
 * Builds the four pop-ups and carries settings between their controls and the main dialog. Reload
 * copies the current settings into the controls, first from OnInitDialog; the selection and focus
 * handlers copy choices back into m_config, m_port or m_nDeviceAddress at once. There is no
 * confirming step, so ending with IDCANCEL hides a panel but undoes nothing. Most controls report
 * the loss of the focus to ApplyCloseRule, while the file pop-up has a rule of its own. The
 * pop-ups hold a plain pointer to the main dialog, which therefore has to outlive them.
 */
#include "quenor/gui/popups.h"

#include <QApplication>

#include "common/core/format.h"
#include "common/core/port_list.h"
#include "common/gui/data_exchange.h"
#include "common/gui/ui_seam.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/quenor_dlg.h"

using namespace vqd::gui;

namespace {

// The ports the RS-485 pop-up offers by default: those of this machine.
std::vector<std::string> MachinePorts() { return vqd::EnumerateComPorts(); }

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Selection by text as the combo's own search makes it: the first item,
// from the one after the first and wrapping, that begins with the text;
// none when no item does.
void SelectByText(ComboBox* combo, const std::string& text) {
  // Clearing the old choice first is what leaves the combo empty when the search finds nothing.
  // With the items "1" and "2" and the text "1", the search tries "2" first and then wraps to "1".
  combo->SetCurSel(-1);
  combo->SelectString(0, Text(text));
}

}  // namespace

// ---- templates -------------------------------------------------------------------

DialogTemplate OpenFileTemplate() {
  DialogTemplate t;
  t.id = IDD_OPEN_FILE;
  t.popup = true;
  t.cx = 100;
  t.cy = 54;
  // Each row gives id, kind, text, x, y, width and height, then flags and list items. The label
  // serves as the button: kNotify goes with the STN_CLICKED entry in the message map.
  t.controls = {
      {IDC_OPEN_FILE, ControlKind::Label, "Открыть", 7, 7, 40, 10, kNotify},
      {IDC_FILE_NAME, ControlKind::Edit, "", 7, 24, 86, 14, kReadOnly},
  };
  return t;
}

DialogTemplate Rs485Template() {
  DialogTemplate t;
  t.id = IDD_RS485;
  t.popup = true;
  t.cx = 150;
  t.cy = 76;
  // The port names listed here are a fallback: CRS485Dlg::Reload replaces them as soon as the
  // enumeration returns at least one port.
  t.controls = {
      {IDC_STATIC, ControlKind::Label, "Порт", 7, 9, 40, 10},
      {IDC_PORT, ControlKind::DropList, "", 50, 7, 93, 120, kSort,
       {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}},
      {IDC_STATIC, ControlKind::Label, "бит/с", 7, 26, 40, 10},
      {IDC_BAUD, ControlKind::DropList, "", 50, 24, 60, 120, 0,
       {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "64000"}},
      {IDC_STATIC, ControlKind::Label, "Четность", 7, 43, 40, 10},
      {IDC_PARITY, ControlKind::DropList, "", 50, 41, 60, 60, 0, {"ЧЕТ", "НЕЧЕТ", "НЕТ"}},
      {IDC_STATIC, ControlKind::Label, "Стоп", 7, 60, 40, 10},
      {IDC_STOP_BITS, ControlKind::DropList, "", 50, 58, 60, 40, 0, {"1", "2"}},
  };
  return t;
}

DialogTemplate NominalTemplate() {
  DialogTemplate t;
  t.id = IDD_NOMINAL;
  t.popup = true;
  t.cx = 210;
  t.cy = 44;
  // The items must be spelled as CNomDlg::Reload formats the values, voltages without decimals and
  // currents with one, because the selection is made by text.
  t.controls = {
      {IDC_STATIC, ControlKind::Label, "Номинальное междуфазное напряжение, В", 7, 9, 150, 10},
      {IDC_NOMINAL_VOLTAGE, ControlKind::DropList, "", 160, 7, 43, 60, kSort, {"100", "380"}},
      {IDC_STATIC, ControlKind::Label, "Номинальный ток, А", 7, 26, 150, 10},
      {IDC_NOMINAL_CURRENT, ControlKind::DropList, "", 160, 24, 43, 80, kSort, {"5.0", "2.5", "1.0", "0.5"}},
  };
  return t;
}

DialogTemplate IecPropertyTemplate() {
  DialogTemplate t;
  t.id = IDD_IEC_PROPERTY;
  t.popup = true;
  t.cx = 200;
  t.cy = 62;
  // The hidden edits still take part in every UpdateData, so the address and the frame size travel
  // through them although the user does not see them.
  t.controls = {
      {IDC_STATIC, ControlKind::Label, "Размер поля \"Адрес ASDU\"", 7, 9, 150, 10},
      {IDC_ASDU_ADDRESS_SIZE, ControlKind::DropList, "", 160, 7, 33, 50, 0, {"1", "2"}},
      {IDC_STATIC, ControlKind::Label, "Размер поля \"Адрес объекта информации\"", 7, 26, 150, 10},
      {IDC_IOA_SIZE, ControlKind::DropList, "", 160, 24, 33, 60, 0, {"1", "2", "3"}},
      {IDC_STATIC, ControlKind::Label, "Размер поля \"Причина передачи\"", 7, 43, 150, 10},
      {IDC_COT_SIZE, ControlKind::DropList, "", 160, 41, 33, 50, 0, {"1", "2"}},
      {IDC_STATIC, ControlKind::Label, "Адрес устройства", 7, 60, 60, 10, kHidden},
      {IDC_IEC_ADDRESS, ControlKind::Edit, "", 70, 58, 30, 12, kHidden},
      {IDC_STATIC, ControlKind::Label, "Размер фиксированного кадра", 104, 60, 60, 10, kHidden},
      {IDC_FIXED_FRAME_SIZE, ControlKind::Edit, "", 166, 58, 27, 12, kHidden},
  };
  return t;
}

// ---- the close rule ------------------------------------------------------------------

CQuenorPopup::CQuenorPopup(DialogTemplate t, CQuenorDlg* main) : Dialog(std::move(t), main), m_pMainDlg(main) {}

// The connection would end with the QObject base anyway, but that is destroyed last. A focus
// change during the destruction before it would call the close rule on a pop-up whose derived part
// is gone.
CQuenorPopup::~CQuenorPopup() { QObject::disconnect(focusWatch_); }

bool CQuenorPopup::OnInitDialog() {
  // The base comes first: its data exchange sets the combo pointers that Reload uses.
  Dialog::OnInitDialog();
  Reload();
  return true;
}

void CQuenorPopup::OnKillfocusControl() { ApplyCloseRule(QApplication::focusWidget()); }

void CQuenorPopup::ApplyCloseRule(QWidget* focusNow) {
  // Hiding the pop-up can itself take the focus from a control and bring another notification;
  // this stops it from ending the dialog twice.
  if (!IsOpen()) return;
  if (!focusNow) {
    WaitForFocus();
    return;
  }
  // IdOf also finds the combo whose open list (a window of its own) has
  // the focus: the list is part of its combo.
  if (IsOwnControl(IdOf(focusNow))) return;
  EndDialog(IDCANCEL);
}

// The focus left the program: the next window of the program to take it
// decides.
void CQuenorPopup::WaitForFocus() {
  // Dropping an earlier watch keeps at most one connection, however often the focus leaves the
  // program.
  QObject::disconnect(focusWatch_);
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Qt also reports changes to no widget at all; the watch goes on until a real one has the
    // focus.
    if (!now) return;
    // Disconnected before the rule runs, because closing the pop-up moves the focus again and
    // would re-enter this handler.
    QObject::disconnect(focusWatch_);
    ApplyCloseRule(now);
  });
}

// ---- COpenFile -----------------------------------------------------------------------------

COpenFile::COpenFile(CQuenorDlg* main) : CQuenorPopup(OpenFileTemplate(), main) {
  AddMessageMap<COpenFile>({
      {IDC_OPEN_FILE, STN_CLICKED, &COpenFile::OnStnClickedOpen},
      {IDC_FILE_NAME, EN_KILLFOCUS, &COpenFile::OnEnKillfocusName},
  });
}

void COpenFile::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_FILE_NAME, m_strFileName);
}

void COpenFile::Reload() {
  m_strFileName = m_pMainDlg->m_config.configFileName;
  UpdateData(false);
  // This pop-up closes when the name edit loses the focus, so the edit must have it first;
  // otherwise clicking elsewhere would not close the panel.
  SetItemFocus(IDC_FILE_NAME);
}

// The file pop-up closes whenever its name edit loses the focus, except to
// the file dialog it opened.
void COpenFile::OnEnKillfocusName() {
  if (IsOpen() && !m_pMainDlg->m_bFileDialogOpen) EndDialog(IDCANCEL);
}

// A configuration is never taken while polling runs (the poll cycle reads
// it): the pop-up closes instead. A refused file closes the pop-up once the
// reading has ended: its message was answered in the main dialog, and the
// name edit, whose loss of the focus closes the pop-up otherwise, does not
// get the focus back.
void COpenFile::OnStnClickedOpen() {
  CQuenorDlg& main = *m_pMainDlg;
  if (main.m_bPolling) {
    EndDialog(IDCANCEL);
    return;
  }
  // Must be set before the file dialog opens: that takes the focus from the name edit, and
  // OnEnKillfocusName would close the pop-up during the choice.
  main.m_bFileDialogOpen = true;
  FileDialogRequest request;
  request.open = true;
  request.filter = QStringLiteral("*.dat|*.dat|");
  bool refused = false;
  if (const std::optional<QString> path = Ui().FileDialog(this, request)) {
    refused = !main.LoadConfigFile(path->toStdString());
    if (!refused) main.ShowLoadedConfig();
    // Taken from the configuration and not from the chosen path, so after a refusal the edit shows
    // the name the configuration holds.
    m_strFileName = main.m_config.configFileName;
    UpdateData(false);
  }
  // Reached after a loaded file, a refused one and a cancelled choice alike; a new early return
  // after the flag is set must not skip it.
  main.FinishConfigLoading();
  if (refused && IsOpen()) EndDialog(IDCANCEL);
}

// ---- CRS485Dlg ------------------------------------------------------------------------------

CRS485Dlg::CRS485Dlg(CQuenorDlg* main) : CQuenorPopup(Rs485Template(), main), enumeratePorts(MachinePorts) {
  // The four combos share one kill-focus handler, so moving from one to another passes the close
  // rule and the panel stays open.
  AddMessageMap<CRS485Dlg>({
      {IDC_PORT, CBN_SELCHANGE, &CRS485Dlg::OnCbnSelchangePort},
      {IDC_PARITY, CBN_SELCHANGE, &CRS485Dlg::OnCbnSelchangeParity},
      {IDC_BAUD, CBN_SELCHANGE, &CRS485Dlg::OnCbnSelchangeBaud},
      {IDC_STOP_BITS, CBN_SELCHANGE, &CRS485Dlg::OnCbnSelchangeStopBits},
      {IDC_PORT, CBN_KILLFOCUS, &CRS485Dlg::OnCbnKillfocusCombo},
      {IDC_PARITY, CBN_KILLFOCUS, &CRS485Dlg::OnCbnKillfocusCombo},
      {IDC_BAUD, CBN_KILLFOCUS, &CRS485Dlg::OnCbnKillfocusCombo},
      {IDC_STOP_BITS, CBN_KILLFOCUS, &CRS485Dlg::OnCbnKillfocusCombo},
  });
}

void CRS485Dlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  // These calls tie the pointers to the combos and carry no values; Reload and the selection
  // handlers move the texts.
  DDX_Control(dx, IDC_PORT, m_cbPort);
  DDX_Control(dx, IDC_PARITY, m_cbParity);
  DDX_Control(dx, IDC_STOP_BITS, m_cbStopBits);
  DDX_Control(dx, IDC_BAUD, m_cbBaud);
}

bool CRS485Dlg::IsOwnControl(int id) const {
  // Each combo must be named here: one left out would close the pop-up on receiving the focus.
  return id == IDC_PORT || id == IDC_PARITY || id == IDC_STOP_BITS || id == IDC_BAUD;
}

void CRS485Dlg::Reload() {
  CQuenorDlg& main = *m_pMainDlg;
  // Without an enumerator, or with no port found, the list stays as it was: the template's names,
  // or those of an earlier opening. Reload does not change the stored port name, even when the
  // list lacks it.
  const std::vector<std::string> ports = enumeratePorts ? enumeratePorts() : std::vector<std::string>();
  if (!ports.empty()) {
    m_cbPort->ResetContent();
    for (const std::string& name : ports) m_cbPort->AddString(Text(name));
    m_cbPort->AddString(QString::fromUtf8(quenor::kNoPortName));
  }
  // The port is chosen by its exact name: "COM1" must not select "COM10".
  m_cbPort->SetCurSel(m_cbPort->FindStringExact(-1, Text(main.m_port.portName)));
  SelectByText(m_cbStopBits, main.m_config.stopBits);
  SelectByText(m_cbParity, main.m_config.parity);
  SelectByText(m_cbBaud, main.m_config.baud);
}

void CRS485Dlg::OnCbnSelchangePort() {
  if (m_cbPort->GetCurSel() < 0) return;
  // The choice of a port stores its name and goes no further; unlike the line settings, it applies
  // no mode.
  m_pMainDlg->m_port.portName = m_cbPort->GetSelText().toStdString();
}

void CRS485Dlg::TakeLineText(std::string& text, const ComboBox* combo) {
  CQuenorDlg& main = *m_pMainDlg;
  // While no port is chosen the new item shows in the combo but is not stored, and the next Reload
  // puts the stored text back.
  if (main.m_port.portName == quenor::kNoPortName || combo->GetCurSel() < 0) return;
  // The reference leads into m_config. It is written before ModeText() is called, which takes no
  // argument and can learn of the change only through the main dialog.
  text = combo->GetSelText().toStdString();
  // A closed port only keeps the texts; the result is not looked at.
  main.m_port.SetMode(main.ModeText());
}

void CRS485Dlg::OnCbnSelchangeParity() { TakeLineText(m_pMainDlg->m_config.parity, m_cbParity); }

void CRS485Dlg::OnCbnSelchangeStopBits() { TakeLineText(m_pMainDlg->m_config.stopBits, m_cbStopBits); }

void CRS485Dlg::OnCbnSelchangeBaud() {
  TakeLineText(m_pMainDlg->m_config.baud, m_cbBaud);
  // Follows the baud rate alone, after TakeLineText has had its chance to store the new one;
  // parity and stop bits do not lead here.
  m_pMainDlg->UpdateMinimumPollPeriod();
}

// ---- CNomDlg ------------------------------------------------------------------------------

CNomDlg::CNomDlg(CQuenorDlg* main) : CQuenorPopup(NominalTemplate(), main) {
  AddMessageMap<CNomDlg>({
      {IDC_NOMINAL_CURRENT, CBN_SELCHANGE, &CNomDlg::OnCbnSelchangeCurrent},
      {IDC_NOMINAL_VOLTAGE, CBN_SELCHANGE, &CNomDlg::OnCbnSelchangeVoltage},
      {IDC_NOMINAL_CURRENT, CBN_KILLFOCUS, &CNomDlg::OnCbnKillfocusCombo},
      {IDC_NOMINAL_VOLTAGE, CBN_KILLFOCUS, &CNomDlg::OnCbnKillfocusCombo},
  });
}

void CNomDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_NOMINAL_VOLTAGE, m_cbVoltage);
  DDX_Control(dx, IDC_NOMINAL_CURRENT, m_cbCurrent);
}

void CNomDlg::Reload() {
  const quenor::MonitorConfig& config = m_pMainDlg->m_config;
  // 100 becomes "100" and 5 becomes "5.0", as the lists spell them. A configured value that
  // matches no item leaves its combo without a selection.
  SelectByText(m_cbVoltage, vqd::FormatFixed(config.nominalVoltage, 0));
  SelectByText(m_cbCurrent, vqd::FormatFixed(config.nominalCurrent, 1));
}

// The chosen nominal value, the scale factors that depend on it (the powers'
// always; the voltages' or the current's), and the readings redrawn. The
// other factors stay as they were.
void CNomDlg::TakeNominal(double& nominal, const ComboBox* combo, bool voltage) {
  CQuenorDlg& main = *m_pMainDlg;
  main.ResetReadings();
  // The reference is one of the two nominal fields of m_config, so it must be assigned before
  // ScaleFactorsFor reads both.
  nominal = vqd::ParseLeadingDouble(combo->GetSelText().toStdString());
  // All factors are computed, but a part is copied: choosing "380" volts replaces scale[0], [1],
  // [3] and [4] and keeps scale[2]; choosing a current replaces [2], [3] and [4].
  const quenor::ScaleFactors f = quenor::ScaleFactorsFor(main.m_config.nominalVoltage, main.m_config.nominalCurrent);
  quenor::ScaleFactors& scale = main.m_config.scale;
  if (voltage) {
    scale[0] = f[0];
    scale[1] = f[1];
  } else {
    scale[2] = f[2];
  }
  scale[3] = f[3];
  scale[4] = f[4];
  // UpdateReadings comes after the new factors are in place, and UpdateData then moves the texts
  // into the main dialog's edits.
  main.UpdateReadings();
  main.UpdateData(false);
}

void CNomDlg::OnCbnSelchangeVoltage() { TakeNominal(m_pMainDlg->m_config.nominalVoltage, m_cbVoltage, true); }

void CNomDlg::OnCbnSelchangeCurrent() { TakeNominal(m_pMainDlg->m_config.nominalCurrent, m_cbCurrent, false); }

// ---- IEC_Property ------------------------------------------------------------------------

IEC_Property::IEC_Property(CQuenorDlg* main) : CQuenorPopup(IecPropertyTemplate(), main) {
  AddMessageMap<IEC_Property>({
      {IDC_IEC_ADDRESS, EN_KILLFOCUS, &IEC_Property::OnKillfocusField},
      {IDC_FIXED_FRAME_SIZE, EN_KILLFOCUS, &IEC_Property::OnKillfocusField},
      {IDC_ASDU_ADDRESS_SIZE, CBN_KILLFOCUS, &IEC_Property::OnKillfocusField},
      {IDC_IOA_SIZE, CBN_KILLFOCUS, &IEC_Property::OnKillfocusField},
      {IDC_COT_SIZE, CBN_KILLFOCUS, &IEC_Property::OnKillfocusField},
  });
}

void IEC_Property::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_IEC_ADDRESS, m_nAddress);
  DDX_Control(dx, IDC_ASDU_ADDRESS_SIZE, m_cbAsduAddressSize);
  DDX_Control(dx, IDC_IOA_SIZE, m_cbIoaSize);
  DDX_Control(dx, IDC_COT_SIZE, m_cbCotSize);
  DDX_Text(dx, IDC_FIXED_FRAME_SIZE, m_nFixedFrameSize);
}

bool IEC_Property::IsOwnControl(int id) const {
  return id == IDC_IEC_ADDRESS || id == IDC_ASDU_ADDRESS_SIZE || id == IDC_IOA_SIZE || id == IDC_COT_SIZE ||
         id == IDC_FIXED_FRAME_SIZE;
}

void IEC_Property::Reload() {
  const CQuenorDlg& main = *m_pMainDlg;
  m_nAddress = main.m_nDeviceAddress;
  m_nFixedFrameSize = main.m_config.iec.fixedFrameSize;
  // Fills the hidden edits too. OnKillfocusField reads them back and stores them, so without this
  // step it would overwrite the main dialog's values with old ones.
  UpdateData(false);
  SelectByText(m_cbAsduAddressSize, vqd::Format("%d", main.m_config.iec.commonAddressSize));
  SelectByText(m_cbIoaSize, vqd::Format("%d", main.m_config.iec.ioaSize));
  SelectByText(m_cbCotSize, vqd::Format("%d", main.m_config.iec.causeSize));
}

void IEC_Property::OnKillfocusField() {
  CQuenorDlg& main = *m_pMainDlg;
  // A notification to a hidden pop-up must not write its controls back, since they may be older
  // than the main dialog's settings.
  if (IsOpen()) {
    UpdateData(true);
    main.m_nDeviceAddress = static_cast<uint16_t>(m_nAddress);
    // A combo without a selection leaves its size as it was.
    auto size = [](const ComboBox* combo, uint8_t& value) {
      if (combo->GetCurSel() >= 0) value = static_cast<uint8_t>(vqd::ParseLeadingInt(combo->GetSelText().toStdString()));
    };
    size(m_cbAsduAddressSize, main.m_config.iec.commonAddressSize);
    size(m_cbIoaSize, main.m_config.iec.ioaSize);
    size(m_cbCotSize, main.m_config.iec.causeSize);
    main.m_config.iec.fixedFrameSize = m_nFixedFrameSize;
    // The close rule comes last, once the fields are stored, as it may hide the panel.
    OnKillfocusControl();
  }
  // Runs after the sizes are stored, because the size of the common address helps decide whether
  // the device address is cut to one byte; 300 would then become 44. It reads the main dialog's
  // own address edit again, and that value replaces the one stored above.
  main.OnEnKillfocusAddress();
}
