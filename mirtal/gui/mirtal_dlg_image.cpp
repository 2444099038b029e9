// The configuration image between the main dialog and the transducer: the
// dialog's configuration (TakeConfiguration) for the image writer, and a
// decoded image applied to the members and controls. The codec itself is
// mirtal/core/device_image.h.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/core/format.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/port_controls.h"
#include "mirtal/core/port_protocol.h"
#include "mirtal/core/messages.h"
#include "mirtal/core/wiring.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;
using namespace mirtal_gui;
using mirtal::ServiceStatus;

bool CMirtalDlg::BuildDeviceImage() {
  ImageBuffer.clear();
  UpdateData(true);
  // The scale records follow the ratios and the preset as they are now.
  if (!m_bLegacyDevice && m_bExtendedProtocol) RefreshSetpointColumns();
  if (!m_bLegacyDevice && m_bEthernet) {
    m_nCyclicPeriod = std::clamp(m_nCyclicPeriod, mirtal::kCyclicPeriodMin, mirtal::kCyclicPeriodMax);
    UpdateData(false);
  }
  std::optional<mirtal::PasswordField> password;
  if (m_bPasswordSent) password = mirtal::PasswordBytes(m_strPassword);
  // The ASDU type from its combo and the option bits from their checks.
  std::optional<std::vector<uint8_t>> image = mirtal::BuildDeviceImage(TakeConfiguration(), password);
  if (!image) return false;
  ImageBuffer = std::move(*image);
  return true;
}

bool CMirtalDlg::ParseDeviceImage() {
  const std::optional<mirtal::ParsedImage> parsed = mirtal::ParseDeviceImage(ImageBuffer, TakeConfiguration());
  if (!parsed) return false;
  ApplyParsedImage(*parsed);
  return true;
}

void CMirtalDlg::ApplyParsedImage(const mirtal::ParsedImage& parsed) {
  mirtal::Configuration c = parsed.config;
  // The line decoders select the port combos; the members then take the
  // values the image gave.
  DecodePort1Mode(c.lineMode1);
  if (m_bExtendedProtocol) DecodePort2Mode(c.lineMode2);
  ApplyConfigurationMembers(c);
  if (parsed.tableFileName) {
    m_strConfigFileName = *parsed.tableFileName;
    SetDlgItemText(IDC_CONFIG_FILE_NAME, m_strConfigFileName);
  }
  ShowRegisterList();
  m_nWiringRadio = mirtal::WiringRadioIndex(c.wiring);

  if (m_bLegacyDevice) {
    // MODBUS on port 1, as the line mode's data bits say; the device-time
    // rows are back in the list; the labels keep their texts.
    RestoreTemplateRows(false);
    const vqd::ProtocolCode protocol = mirtal::DecodeLineModeProtocol(c.lineMode1).protocol;
    SelectComboItem(m_cbProtocol1, mirtal::LoadedProtocolText(mirtal::DevicePort::kPort1, protocol, false));
  } else {
    SelectComboItem(m_cbAsduType, vqd::Format("%d", c.asduType));
    IecOptionsToChecks();
    if (m_ipAddress) m_ipAddress->SetAddress(c.ipAddress);
    if (m_ipMask) m_ipMask->SetAddress(c.ipMask);
    if (m_ipGateway) m_ipGateway->SetAddress(c.ipGateway);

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
  if (!check.equal) {
    KillTimer(kProgressTimer);
    ClosePort();
    m_bClockSync = false;
    ShowStatus(*this, ServiceStatus::kCheckError);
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
  ShowStatus(*this, m_bVerify ? ServiceStatus::kVerifyDone : ServiceStatus::kWriteDone);
}
