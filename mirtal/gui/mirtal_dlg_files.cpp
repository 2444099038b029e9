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
#include <vector>

#include "common/core/file_io.h"
#include "common/core/format.h"
#include "common/gui/ui_seam.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/config_store.h"
#include "mirtal/core/device_address.h"
#include "mirtal/core/iec101_settings.h"
#include "mirtal/core/port_protocol.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

namespace {

constexpr char kErrorCaption[] = "Ошибка";
constexpr char kCannotCreate[] = "Не могу создать файл ";
constexpr char kCannotWrite[] = "Не могу записать файл ";
constexpr char kCannotRead[] = "Не могу прочитать файл ";
constexpr uint8_t kThreeWire = 32;

FileDialogRequest DatFileDialog(bool open) {
  FileDialogRequest r;
  r.open = open;
  r.filter = QStringLiteral("*.dat|*.dat|");
  r.defaultExt = QStringLiteral("dat");
  r.overwritePrompt = true;  // passed to the open dialog too, where it does nothing
  return r;
}

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// "Не могу создать файл " and the path, joined by a blank.
void FileMessage(CMirtalDlg& dlg, const char* text, const QString& path, const std::string& reason = {}) {
  std::string message = vqd::Format("%s %s", text, ToUtf8(path).c_str());
  if (!reason.empty()) message += "\n" + reason;
  dlg.MessageBox(message, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
}

void TakeFileName(CMirtalDlg& dlg, const QString& path) {
  dlg.m_strConfigFileName = ToUtf8(QFileInfo(path).fileName());
  dlg.m_strConfigFilePath = ToUtf8(path);
}

// The members that the dialog and a configuration hold alike, moved one
// way or the other.
enum class Direction { kToConfiguration, kToDialog };

void ExchangeMembers(CMirtalDlg& d, mirtal::Configuration& c, Direction direction) {
  auto link = [direction](auto& member, auto& value) {
    if (direction == Direction::kToConfiguration) value = member;
    else member = value;
  };
  link(d.m_nModel, c.model);
  link(d.m_bMappedModel, c.mappedModel);
  link(d.Registers, c.registers);
  link(d.m_nAddress1, c.address1);
  link(d.m_nProtocol1, c.protocol1);
  link(d.m_nTransferMode, c.transferMode);
  link(d.m_nCellSize, c.cellSize);
  link(d.m_nWiring, c.wiring);
  link(d.m_nAsduAddressSize, c.asduAddressSize);
  link(d.m_nIoaSize, c.ioaSize);
  link(d.m_nAsduType, c.asduType);
  link(d.m_nCotSize, c.cotSize);
  link(d.m_nIecOptions, c.iecOptions);
  link(d.m_bReturnAsdu, c.returnAsdu);
  link(d.NominalPresetIndex, c.nominalPresetIndex);
  link(d.ScaleRecords, c.scaleRecords);
  link(d.RatioBlock, c.ratioBlock);
  link(d.SetpointWords, c.setpoints);
  link(d.ReverseFlags, c.reverseFlags);
  link(d.m_nAddress2, c.address2);
  link(d.m_nProtocol2, c.protocol2);
  link(d.m_bCyclic, c.cyclic);
  link(d.m_nCyclicPeriod, c.cyclicPeriod);
  link(d.m_nTcpPort, c.tcpPort);
  link(d.m_bLegacyDevice, c.legacyDevice);
  link(d.m_bExtendedProtocol, c.extendedProtocol);
  link(d.m_bEthernet, c.ethernet);
}

// The dialog's configuration as the file writer needs it; the ASDU type is
// taken from its combo, the option bits from their checks and the line
// modes from the port combos.
mirtal::Configuration TakeConfiguration(CMirtalDlg& d) {
  // A combo without a selection leaves the type as it is.
  if (const std::optional<uint8_t> type = mirtal::ComboNumber(mirtal_gui::SelectedText(d.m_cbAsduType))) {
    d.m_nAsduType = *type;
  }
  d.ChecksToIecOptions();
  mirtal::Configuration c;
  ExchangeMembers(d, c, Direction::kToConfiguration);
  c.lineMode1 = d.EncodePort1Mode();
  c.lineMode2 = d.EncodePort2Mode();
  if (d.m_ipAddress) d.m_ipAddress->GetAddress(c.ipAddress);
  if (d.m_ipMask) d.m_ipMask->GetAddress(c.ipMask);
  if (d.m_ipGateway) d.m_ipGateway->GetAddress(c.ipGateway);
  return c;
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
  ExchangeMembers(d, c, Direction::kToDialog);
  d.ShowRegisterList();
  d.m_nWiringRadio = c.wiring == kThreeWire ? 0 : 1;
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
  // Saving goes on whatever the exchange reports.
  UpdateData(true);
  const std::optional<QString> path = Ui().FileDialog(this, DatFileDialog(false));
  if (path) {
    const std::vector<uint8_t> bytes =
        mirtal::EncodeConfigFile(mirtal::StoreConfiguration(TakeConfiguration(*this)));
    const vqd::FileWriteResult written = vqd::WriteFileAtomically(LocalPath(*path), bytes);
    if (!written.ok()) {
      // The previous file, if there was one, is as it was.
      FileMessage(*this, written.stage == vqd::FileWriteStage::kCreate ? kCannotCreate : kCannotWrite, *path);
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
  if (!vqd::ReadFileBytes(LocalPath(*path), mirtal::kMaxConfigFileBytes, bytes).ok) {
    FileMessage(*this, kCannotCreate, *path);
    return;
  }
  const mirtal::ConfigFileDecoding decoded = mirtal::DecodeConfigFile(bytes);
  if (decoded.error != mirtal::ConfigFileError::kNone) {
    FileMessage(*this, kCannotRead, *path, mirtal::ConfigFileErrorText(decoded.error));
    return;
  }
  mirtal::Configuration config = TakeConfiguration(*this);
  const mirtal::ConfigurationLoad load = mirtal::LoadConfiguration(decoded.fields, config);
  TakeFileName(*this, *path);
  ShowLoadedConfiguration(*this, config, load);
}
