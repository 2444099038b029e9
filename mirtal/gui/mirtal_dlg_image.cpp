// The configuration image between the main dialog and the transducer: the
// dialog's configuration as a plain DeviceConfig for the image writer, and
// a decoded image applied to the members and controls. The codec itself is
// mirtal/core/device_image.h.
#include <algorithm>
#include <optional>
#include <string>

#include "common/core/format.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/port_controls.h"
#include "mirtal/core/port_protocol.h"
#include "mirtal/core/service_texts.h"
#include "mirtal/core/wiring.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;
using namespace mirtal_gui;
namespace texts = mirtal::texts;

namespace {

constexpr uint32_t kCyclicPeriodMin = 200;
constexpr uint32_t kCyclicPeriodMax = 60000;

uint32_t IpValue(const IpAddressCtrl* ip) {
  uint32_t value = 0;
  if (ip) ip->GetAddress(value);
  return value;
}

}  // namespace

mirtal::DeviceConfig CMirtalDlg::CurrentDeviceConfig() {
  mirtal::DeviceConfig c;
  c.model = static_cast<unsigned>(m_nModel);
  c.mappedModel = m_bMappedModel;
  c.legacyDevice = m_bLegacyDevice;
  c.extendedProtocol = m_bExtendedProtocol;
  c.ethernet = m_bEthernet;
  c.registers = Registers;
  c.configFileName = m_strConfigFileName;
  c.address1 = m_nAddress1;
  c.port1LineMode = EncodePort1Mode();
  c.protocol1 = m_nProtocol1;
  c.cellSize = m_nCellSize;
  c.wiring = m_nWiring;
  c.asduAddressSize = m_nAsduAddressSize;
  c.ioaSize = m_nIoaSize;
  c.asduType = m_nAsduType;
  c.cotSize = m_nCotSize;
  c.iecOptions = m_nIecOptions;
  c.returnAsdu = m_bReturnAsdu;
  c.address2 = static_cast<uint16_t>(m_nAddress2 & 0xFFFF);
  c.port2LineMode = EncodePort2Mode();
  c.protocol2 = m_nProtocol2;
  c.nominalPresetIndex = NominalPresetIndex;
  c.scaleRecords = ScaleRecords;
  c.ratioBlock = RatioBlock;
  c.setpointWords = SetpointWords;
  c.reverseFlags = ReverseFlags;
  c.ipAddress = IpValue(m_ipAddress);
  c.ipMask = IpValue(m_ipMask);
  c.ipGateway = IpValue(m_ipGateway);
  c.cyclic = m_bCyclic;
  c.cyclicPeriod = m_nCyclicPeriod;
  c.tcpPort = m_nTcpPort;
  return c;
}

void CMirtalDlg::BuildDeviceImage() {
  ImageBuffer.clear();
  UpdateData(true);
  if (!m_bLegacyDevice) {
    m_nAsduType = static_cast<uint8_t>(vqd::ParseLeadingInt(SelectedText(m_cbAsduType)) & 0xFF);
    ChecksToIecOptions();
    // The scale records follow the ratios and the preset as they are now.
    if (m_bExtendedProtocol) RefreshSetpointColumns();
    if (m_bEthernet) {
      m_nCyclicPeriod = std::clamp(m_nCyclicPeriod, kCyclicPeriodMin, kCyclicPeriodMax);
      UpdateData(false);
    }
  }
  std::optional<mirtal::PasswordField> password;
  if (m_bPasswordSent) password = mirtal::PasswordBytes(m_strPassword);
  ImageBuffer = mirtal::BuildDeviceImage(CurrentDeviceConfig(), password);
}

bool CMirtalDlg::ParseDeviceImage() {
  const std::optional<mirtal::ParsedImage> parsed = mirtal::ParseDeviceImage(ImageBuffer, CurrentDeviceConfig());
  if (!parsed) return false;
  ApplyParsedImage(*parsed);
  return true;
}

void CMirtalDlg::ApplyParsedImage(const mirtal::ParsedImage& parsed) {
  const mirtal::DeviceConfig& c = parsed.config;
  Registers = c.registers;
  if (c.configFileName != m_strConfigFileName) {
    m_strConfigFileName = c.configFileName;
    SetDlgItemText(IDC_CONFIG_FILE_NAME, m_strConfigFileName);
  }
  ShowRegisterList();
  m_bLegacyDevice = c.legacyDevice;

  DecodePort1Mode(c.port1LineMode);
  m_nCellSize = c.cellSize;
  m_nWiring = c.wiring;
  m_nWiringRadio = mirtal::WiringRadioIndex(c.wiring);
  if (m_bExtendedProtocol) {
    m_nAddress2 = c.address2;
    DecodePort2Mode(c.port2LineMode);
  }
  m_nProtocol1 = c.protocol1;
  m_nProtocol2 = c.protocol2;
  m_nAddress1 = c.address1;

  if (m_bLegacyDevice) {
    // MODBUS on port 1, as the line mode's data bits say; the device-time
    // rows are back in the list; the labels keep their texts.
    RestoreTemplateRows(false);
    const vqd::ProtocolCode protocol = mirtal::DecodeLineModeProtocol(c.port1LineMode).protocol;
    SelectComboItem(m_cbProtocol1, mirtal::LoadedProtocolText(mirtal::DevicePort::kPort1, protocol, false));
  } else {
    m_nAsduAddressSize = c.asduAddressSize;
    m_nIoaSize = c.ioaSize;
    m_nAsduType = c.asduType;
    SelectComboItem(m_cbAsduType, vqd::Format("%d", c.asduType));
    m_nCotSize = c.cotSize;
    m_nIecOptions = c.iecOptions;
    IecOptionsToChecks();
    m_bReturnAsdu = c.returnAsdu;
    if (m_bExtendedProtocol) {
      NominalPresetIndex = c.nominalPresetIndex;
      ReverseFlags = c.reverseFlags;
      ScaleRecords = c.scaleRecords;
      RatioBlock = c.ratioBlock;
      SetpointWords = c.setpointWords;
    }
    if (m_ipAddress) m_ipAddress->SetAddress(c.ipAddress);
    if (m_ipMask) m_ipMask->SetAddress(c.ipMask);
    if (m_ipGateway) m_ipGateway->SetAddress(c.ipGateway);
    m_bCyclic = c.cyclic;
    m_nCyclicPeriod = c.cyclicPeriod;
    m_nTcpPort = c.tcpPort;

    if (const std::optional<std::string> firmware = mirtal::FirmwareLabel(parsed.trailer.version, m_bEthernet)) {
      SetDlgItemText(IDC_FIRMWARE_LABEL, *firmware);
    }
    if (parsed.trailer.checksum) SetDlgItemText(IDC_CHECKSUM_LABEL, mirtal::ChecksumLabel(*parsed.trailer.checksum));
    SetDlgItemText(IDC_MODEL_LABEL, mirtal::ModelLabel(static_cast<unsigned>(m_nModel), m_bMappedModel, m_bEthernet,
                                                       ToUtf8(GetDlgItemText(IDC_FIRMWARE_LABEL))));

    SelectComboItem(m_cbProtocol1, mirtal::LoadedProtocolText(mirtal::DevicePort::kPort1, m_nProtocol1, false));
    ApplyControlChanges(*this, mirtal::EnableCyclicControls(false));
    SelectComboItem(m_cbProtocol2, mirtal::LoadedProtocolText(mirtal::DevicePort::kPort2, m_nProtocol2, m_bEthernet));
    if (m_bEthernet && !vqd::IsModbusProtocol(m_nProtocol2)) {
      ApplyControlChanges(*this, mirtal::EnableCyclicControls(true));
    }
    SelectComboItem(m_cbAsduAddressSize, vqd::Format("%d", m_nAsduAddressSize));
    SelectComboItem(m_cbIoaSize, vqd::Format("%d", m_nIoaSize));
    SelectComboItem(m_cbCotSize, vqd::Format("%d", m_nCotSize));
  }

  UpdateProtocolControls();
  RefreshSetpointColumns();
  UpdateData(false);
  UpdateExcludePfCheck();
}

void CMirtalDlg::CheckReturnedImage(const std::vector<uint8_t>& received) {
  const mirtal::ReturnedImageCheck check = mirtal::CheckReturnedImage(received, ImageBuffer, m_bPasswordSent);
  const std::string error(texts::kErrorCaption);
  if (!check.equal) {
    KillTimer(kProgressTimer);
    ClosePort();
    m_bClockSync = false;
    MessageBox(std::string(texts::kCheckError), error, MB_ICONEXCLAMATION);
    return;
  }
  // The confirmed image (in read form, with the device's trailer) is what
  // the dialog shows from now on.
  m_bMappedModel = check.mappedModel;
  std::vector<uint8_t> built = std::move(ImageBuffer);
  ImageBuffer = check.readForm;
  if (!ParseDeviceImage()) {
    ImageBuffer = std::move(built);
    EndWithReceiveError();
    return;
  }
  MessageBox(std::string(m_bVerify ? texts::kVerifyDone : texts::kWriteDone), std::string(texts::kSuccessCaption),
             MB_ICONINFORMATION);
}
