// Which port and protocol controls of the configurator's main dialog are
// enabled, what the port group boxes say and what the protocol combos hold,
// as data: each rule takes the combos as plain values, changes them in
// place, and returns the enable states and texts for the dialog to apply.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/core/protocol_code.h"
#include "mirtal/core/combo_state.h"
#include "mirtal/core/line_combos.h"

namespace mirtal {

// Control ids of the main dialog that the port rules touch.
namespace port_id {
constexpr int kPort1Group = 1077;          // group box "RS-485-1" / "RS-485"
constexpr int kPort1Baud = 1017;
constexpr int kPort1Stop = 1021;
constexpr int kPort1Parity = 1019;
constexpr int kPort1Protocol = 1029;
constexpr int kPort1Address = 1012;
constexpr int kPort1AddressSpin = 1011;
constexpr int kPort2Group = 1061;          // group box "RS-485-2" / "Ethernet"
constexpr int kPort2Baud = 1039;
constexpr int kPort2Stop = 1054;
constexpr int kPort2Parity = 1052;
constexpr int kPort2Protocol = 1055;
constexpr int kPort2Address = 1057;
constexpr int kPort2AddressSpin = 1058;
constexpr int kCellSize = 1004;
constexpr int kCellSizeSpin = 1036;
constexpr int kAsduAddressSize = 1031;
constexpr int kIoaSize = 1032;
constexpr int kCotSize = 1033;
constexpr int kAsduType = 1034;
constexpr int kE5Fc0 = 1041;
constexpr int kE5Fc11 = 1042;
constexpr int kE5Fc9 = 1043;
constexpr int kReturnAsdu = 1045;
constexpr int kWiringThree = 1037;
constexpr int kWiringFour = 1038;
constexpr int kVoltageRatio = 1046;
constexpr int kCurrentRatio = 1049;
constexpr int kVoltageRatioLabel = 1062;
constexpr int kCurrentRatioLabel = 1063;
constexpr int kIpAddress = 1071;
constexpr int kIpMask = 1072;
constexpr int kIpGateway = 1073;
constexpr int kCyclic = 1074;
constexpr int kCyclicPeriod = 1075;
constexpr int kCyclicPeriodLabel = 1076;
constexpr int kTcpPort = 1078;
}  // namespace port_id

// The enable state a rule leaves a control in. byStyle tells how the
// original switched it: through the disabled window-style bit (no enable
// message) or through the enable-window call; both end in the same
// enabled or disabled state.
struct ControlEnable {
  bool enabled = false;
  bool byStyle = false;

  bool operator==(const ControlEnable&) const = default;
};

// What the dialog applies after a rule: enable states by control id (the
// last state a rule gave a control), group-box texts, and whether to repaint
// the dialog (invalidate without erasing). Controls not named are left alone.
struct ControlChanges {
  std::map<int, ControlEnable> enable;
  std::map<int, std::string> text;
  bool invalidate = false;

  void Enable(int id, bool on);         // the enable-window call
  void EnableByStyle(int id, bool on);  // the window-style bit
  void SetText(int id, std::string value);
  // Adds the changes of a later step; its states win.
  void Merge(const ControlChanges& later);
  // The state given to a control, unset when the rule did not touch it.
  std::optional<bool> Enabled(int id) const;
  std::optional<std::string> Text(int id) const;

  bool operator==(const ControlChanges&) const = default;
};

// The combos that the port rules read and refill.
struct PortCombos {
  ComboState protocol1;  // 1029
  ComboState protocol2;  // 1055
  LineCombos line1;      // 1017, 1021, 1019
  LineCombos line2;      // 1039, 1054, 1052

  bool operator==(const PortCombos&) const = default;
};

// The dialog members that the rules depend on.
struct PortFlags {
  bool ethernet = false;          // m_bEthernet
  bool extendedProtocol = false;  // m_bExtendedProtocol
  vqd::ProtocolCode protocol1 = vqd::kProtocolModbusAscii;  // m_nProtocol1
  vqd::ProtocolCode protocol2 = vqd::kProtocolExtDev;       // m_nProtocol2
};

// Back to the RS-485 form: port-1 group "RS-485"; port 2's line combos,
// protocol combo, group box and spin disabled by style; the port-2 address
// edit and the voltage and current ratio edits disabled; both protocol
// combos emptied.
ControlChanges ResetPortControls(PortCombos& combos);

// Shows the ports for the variant and fills each protocol combo that is
// empty, selecting the item for the port's code. RS-485: group boxes
// "RS-485-1" and "RS-485-2", port 2 fully enabled, cyclic controls disabled.
// Ethernet: group boxes "RS-485" and "Ethernet", port 2's address, spin and
// protocol enabled (its line combos left as they are), cyclic controls
// enabled only when a freshly filled port-2 combo selects "МЭК-104".
ControlChanges FillProtocolCombos(const PortFlags& flags, PortCombos& combos);

// Enables the controls of the chosen protocols: the IEC size, type and
// option controls for "МЭК", the cell size for "MODBUS"; an "ExtDev" port
// gets 19200 baud, 1 stop bit, even parity and a disabled line and address,
// any other port 1 an enabled one. A port-1 combo without items is filled
// first (without "ExtDev"); one with items but no selection counts as no
// protocol. With the extended protocol, port 2 is treated alike after
// FillProtocolCombos (its selected text is read before that fill).
ControlChanges UpdateProtocolControls(const PortFlags& flags, PortCombos& combos);

// IP address, mask, gateway and TCP port, enabled or disabled together.
ControlChanges EnableIpControls(bool enable);

// Check 1074, edit 1075 and label 1076 of the cyclic transfer.
ControlChanges EnableCyclicControls(bool enable);

// Whether a port uses "ExtDev", which makes the ratio edits apply: port 1's
// selected text contains "ExtDev", or, with the extended protocol, port 2's.
bool ExtDevInUse(std::string_view protocol1Text, std::string_view protocol2Text,
                 bool extendedProtocol);
// The ratio edits and their labels for that test: with "ExtDev" the voltage
// ratio and its label enabled and, unless the model is mapped, the current
// ratio and its label; otherwise all four disabled.
ControlChanges RatioControls(bool extDevInUse, bool mappedModel);

}  // namespace mirtal
