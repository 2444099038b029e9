// The main dialog's configuration as a plain mirtal::Configuration and back:
// what the configuration file is written from and read into, and what the
// configuration image is built from and decoded onto.
#include <optional>

#include "mirtal/core/iec101_settings.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

namespace {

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

}  // namespace

mirtal::Configuration CMirtalDlg::TakeConfiguration() {
  CMirtalDlg& d = *this;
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

void CMirtalDlg::ApplyConfigurationMembers(mirtal::Configuration& c) { ExchangeMembers(*this, c, Direction::kToDialog); }
