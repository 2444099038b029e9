// The configuration in the dialog: what loading a file ends with, the line
// settings, the nominal values, the readings' texts and the pop-ups.
#include <QApplication>

#include "common/core/format.h"
#include "common/gui/data_exchange.h"
#include "common/gui/ui_seam.h"
#include "quenor/core/config_reader.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/popups.h"
#include "quenor/gui/quenor_dlg.h"

using namespace vqd::gui;
using namespace quenor;

// A file that cannot be opened, or that ends inside its rows or port
// settings, changes nothing; a file that is taken replaces the
// configuration, but for the settings the user chose that a shorter file
// does not carry (the address typed into the IP control among them).
bool CQuenorDlg::LoadConfigFile(const std::string& path) {
  if (!m_ipAddress->IsBlank()) m_ipAddress->GetAddress(m_config.ipAddress);
  std::string error;
  if (!LoadMonitorConfig(path, m_config, error)) {
    MessageBox(error, kConfigFileErrorCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CQuenorDlg::ShowLoadedConfig() {
  m_nDeviceAddress = m_config.deviceAddress;
  m_nAddressEdit = m_config.deviceAddress;
  m_spinAddress->SetPos(m_config.deviceAddress);
  m_port.SetMode(ModeText());
  ResetReadings();
  UpdateReadings();
  if (m_config.protocol) m_cbProtocol->SetCurSel(*m_config.protocol);
  m_ipAddress->SetAddress(m_config.ipAddress);
  UpdateData(false);
  UpdateProtocolControls();
  OnEnKillfocusAddress();
}

void CQuenorDlg::FinishConfigLoading() {
  m_bFileDialogOpen = false;
  PreparePresentFlags(m_config.rows, m_config.wiring, m_config.present);
  setWindowTitle(QString::fromStdString(
      CaptionWithConfigFile(windowTitle().toStdString(), m_config.configFileName)));
  UpdateData(false);
  Invalidate();
}

// ---- the line ------------------------------------------------------------------------

std::string CQuenorDlg::ModeText() const {
  return m_config.baud + "," + m_config.parity + "," + m_config.dataBits + "," + m_config.stopBits;
}

void CQuenorDlg::ApplyLineModeByte(uint8_t mode) {
  SetLineTexts(mode, m_config);
  m_port.SetMode(ModeText());
}

void CQuenorDlg::UpdateMinimumPollPeriod() {
  uint32_t minimum = m_nMinPollPeriod;
  // Without a baud rate there is nothing to divide by: both periods stay.
  if (!MinimumPollPeriod(m_config.rows.size(), m_config.baud, PollProtocol() == kPollModbusAscii, minimum)) return;
  m_nMinPollPeriod = minimum;
  SetDlgItemText(IDC_MIN_POLL_PERIOD, vqd::Format("%u", m_nMinPollPeriod));
  if (m_nPollPeriod < m_nMinPollPeriod) m_nPollPeriod = m_nMinPollPeriod;
  SetDlgItemText(IDC_POLL_PERIOD, vqd::Format("%u", m_nPollPeriod));
}

// ---- readings --------------------------------------------------------------------------

void CQuenorDlg::ResetReadings() {
  quenor::ResetReadings(m_readings);
  m_strReadings[kQf] = "0.000";
}

void CQuenorDlg::UpdateReadings() {
  const int protocol = PollProtocol();
  const bool modbus = !IsIecPoll(protocol);
  const ReadingTexts t = FormatReadings(m_readings, m_config.scale, m_bCode != 0, modbus);
  m_strReadings = t.values;
  m_strI1 = t.i1;
  m_strI2 = t.i2;
  m_strHiddenPower = t.hidden;
  if (modbus) m_strDeviceTime = t.deviceTime;
  m_strAsdu = t.asdu;
}

// ---- pop-ups ------------------------------------------------------------------------------

void CQuenorDlg::ShowPopup(int x, int y, CQuenorPopup& popup) {
  if (!popup.IsCreated()) popup.Create();
  else popup.Reload();
  // The platform's pixels, grown with the dialog's font as its statics
  // are: each pop-up opens under its static.
  popup.move(frameGeometry().topLeft() + QPoint(Units().FromPlatformX(x), Units().FromPlatformY(y)));
  popup.show();
  popup.activateWindow();
}

namespace {

// Every static of the top strip opens its pop-up, made at the first click,
// x pixels from the main window's left edge and 60 below its top; while
// polling runs it does nothing.
template <class Popup>
void OpenPopup(CQuenorDlg& main, std::unique_ptr<Popup>& popup, int x) {
  if (main.m_bPolling) return;
  if (!popup) popup = std::make_unique<Popup>(&main);
  main.ShowPopup(x, 60, *popup);
}

template <class Popup>
void ClosePopup(const std::unique_ptr<Popup>& popup) {
  if (popup && popup->IsOpen()) popup->EndDialog(vqd::gui::IDCANCEL);
}

}  // namespace

// Polling begins: no pop-up stays over the readings, nor can change the
// settings the run goes out on (a configuration loaded mid-poll would
// switch the protocol under it).
void CQuenorDlg::ClosePopups() {
  ClosePopup(m_pOpenFile);
  ClosePopup(m_pRs485);
  ClosePopup(m_pIecProperty);
  ClosePopup(m_pNominal);
}

void CQuenorDlg::OnStnClickedFile() { OpenPopup(*this, m_pOpenFile, 10); }
void CQuenorDlg::OnStnClickedRs485() { OpenPopup(*this, m_pRs485, 100); }
void CQuenorDlg::OnStnClickedIec101() { OpenPopup(*this, m_pIecProperty, 180); }
void CQuenorDlg::OnStnClickedNominal() { OpenPopup(*this, m_pNominal, 310); }
