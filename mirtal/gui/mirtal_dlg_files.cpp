// The main dialog's configuration file: "Сохранить" and "Открыть". Both
// move the dialog's configuration into a mirtal::Configuration and back;
// the file format and what a file of an older device lacks are the business
// of mirtal/core (config_file.h, config_store.h).
//
// A save goes to a temporary file that replaces the old file only when it is
// written in full; a file that cannot be read as a whole is refused and the
// dialog keeps its configuration.
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/file_io.h"
#include "common/core/format.h"
#include "common/gui/ui_seam.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/config_store.h"
#include "mirtal/core/device_address.h"
#include "mirtal/core/iec101_settings.h"
#include "mirtal/core/messages.h"
#include "mirtal/core/port_protocol.h"
#include "mirtal/core/wiring.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

namespace {

FileDialogRequest DatFileDialog(bool open) {
  FileDialogRequest r;
  r.open = open;
  r.filter = QStringLiteral("*.dat|*.dat|");
  r.defaultExt = QStringLiteral("dat");
  r.overwritePrompt = true;  // passed to the open dialog too, where it does nothing
  return r;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A file text of messages.h and the path, joined by a blank; the reason, if
// any, on a line of its own.
void FileMessage(CMirtalDlg& dlg, std::string_view text, const QString& path, const std::string& reason = {}) {
  std::string message = vqd::Format("%s %s", std::string(text).c_str(), ToUtf8(path).c_str());
  if (!reason.empty()) message += "\n" + reason;
  mirtal_gui::ShowMessage(dlg, message, mirtal::kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

void TakeFileName(CMirtalDlg& dlg, const QString& path) {
  dlg.m_strConfigFileName = ToUtf8(QFileInfo(path).fileName());
  dlg.m_strConfigFilePath = ToUtf8(path);
}

// Port 1's protocol list as a loaded file leaves it: "MODBUS RTU",
// "MODBUS ASCII", "МЭК-101", with "ExtDev" on top for the Ethernet variant,
// and the item of the loaded protocol selected (none for "ExtDev" without
// Ethernet). Port 2's list only selects the loaded protocol.
void SelectLoadedProtocols(CMirtalDlg& d) {
  if (ComboBox* combo = d.m_cbProtocol1) {
    combo->ResetContent();
    for (const std::string& item : mirtal::LoadedProtocol1Items(d.m_bEthernet)) combo->AddString(FromUtf8(item));
    combo->SelectString(-1, FromUtf8(mirtal::LoadedProtocolText(mirtal::DevicePort::kPort1, d.m_nProtocol1, d.m_bEthernet)));
  }
  if (ComboBox* combo = d.m_cbProtocol2) {
    combo->SelectString(-1, FromUtf8(mirtal::LoadedProtocolText(mirtal::DevicePort::kPort2, d.m_nProtocol2, d.m_bEthernet)));
  }
}

void SelectNumber(ComboBox* combo, unsigned number) {
  if (combo) combo->SelectString(-1, QString::number(number));
}

// Puts a loaded configuration into the dialog's members and controls.
void ShowLoadedConfiguration(CMirtalDlg& d, mirtal::Configuration& c, const mirtal::ConfigurationLoad& load) {
  // The line decoders select the port combos; the members then take the
  // values the file gave.
  d.DecodePort1Mode(c.lineMode1);
  d.DecodePort2Mode(c.lineMode2);
  d.ApplyConfigurationMembers(c);
  d.ShowRegisterList();
  d.m_nWiringRadio = mirtal::WiringRadioIndex(c.wiring);
  d.IecOptionsToChecks();
  if (load.asduTypeRead) SelectNumber(d.m_cbAsduType, c.asduType);
  if (load.iecRead) {
    SelectNumber(d.m_cbAsduAddressSize, c.asduAddressSize);
    SelectNumber(d.m_cbIoaSize, c.ioaSize);
    SelectNumber(d.m_cbCotSize, c.cotSize);
  } else if (d.m_spinAddress1) {
    // An older device: MODBUS addressing on port 1.
    d.m_spinAddress1->SetRange(mirtal::kModbusAddressSpinRange.min, mirtal::kModbusAddressSpinRange.max);
  }
  vqd::gui::IpAddressCtrl* const ips[] = {d.m_ipAddress, d.m_ipMask, d.m_ipGateway};
  const uint32_t values[] = {c.ipAddress, c.ipMask, c.ipGateway};
  for (int i = 0; i < load.ipFieldsRead; ++i) {
    if (ips[i]) ips[i]->SetAddress(values[i]);
  }
  // The controls show the new values before the steps below take any of
  // them back.
  d.UpdateData(false);

  d.ResetPortControls();
  if (load.extendedRead) d.FillProtocolCombos();
  if (load.ethernetRead) d.EnableIpControls(true);
  else if (load.ipControlsOff) d.EnableIpControls(false);
  SelectLoadedProtocols(d);
  d.ShowRatioEdits();
  d.UpdateProtocolControls();
  d.RefreshSetpointColumns();
  d.UpdateExcludePfCheck();
  d.UpdateData(false);
}

}  // namespace

void CMirtalDlg::OnBnClickedSave() {
  // A file holds what the dialog shows or nothing: a field that fails its
  // check has its prompt and the focus, as for "Запись", and nothing is
  // saved.
  if (!UpdateData(true)) return;
  const std::optional<QString> path = Ui().FileDialog(this, DatFileDialog(false));
  if (path) {
    const std::vector<uint8_t> bytes =
        mirtal::EncodeConfigFile(mirtal::StoreConfiguration(TakeConfiguration()));
    const vqd::FileWriteResult written = vqd::WriteFileAtomically(LocalPath(*path), bytes);
    if (!written.ok()) {
      // The previous file, if there was one, is as it was.
      const bool created = written.stage != vqd::FileWriteStage::kCreate;
      FileMessage(*this, created ? mirtal::kCannotWriteFile : mirtal::kCannotCreateFile, *path);
      return;
    }
    TakeFileName(*this, *path);
    RefreshSetpointColumns();
  }
  UpdateData(false);
}

void CMirtalDlg::OnBnClickedOpen() {
  const std::optional<QString> path = Ui().FileDialog(this, DatFileDialog(true));
  if (!path) return;
  std::vector<uint8_t> bytes;
  const vqd::FileReadResult read = vqd::ReadFileBytes(LocalPath(*path), mirtal::kMaxConfigFileBytes, bytes);
  if (!read.ok) {
    FileMessage(*this, mirtal::kCannotCreateFile, *path);
    return;
  }
  // A file longer than any configuration is not decoded from its start.
  const mirtal::ConfigFileDecoding decoded =
      read.cut ? mirtal::ConfigFileDecoding{mirtal::ConfigFileError::kTooLong, {}} : mirtal::DecodeConfigFile(bytes);
  if (decoded.error != mirtal::ConfigFileError::kNone) {
    FileMessage(*this, mirtal::kCannotReadFile, *path, mirtal::ConfigFileErrorText(decoded.error));
    return;
  }
  mirtal::Configuration config = TakeConfiguration();
  const mirtal::ConfigurationLoad load = mirtal::LoadConfiguration(decoded.fields, config);
  TakeFileName(*this, *path);
  ShowLoadedConfiguration(*this, config, load);
}
