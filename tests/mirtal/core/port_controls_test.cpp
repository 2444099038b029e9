/*
 * Checks which dialog controls get enabled, disabled, relabelled or left alone when the port
 * protocols change. The functions under test edit a PortCombos in place and return a
 * ControlChanges that records just the controls they touched, so the tests look at both.
 * InitialCombos gives the common starting state, with line modes decoded and protocol lists
 * emptied. From there the tests fill the lists from protocol codes, or select a protocol text and
 * let UpdateProtocolControls react to it. The order matters, since a protocol text can be selected
 * only after its list has items.
 */
#include "mirtal/core/port_controls.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "mirtal/core/port_protocol.h"

namespace mirtal {
namespace {

using V = std::vector<std::string>;
namespace id = port_id;

// Enabled gives an optional, and an empty one equals neither true nor false. A control that was
// not touched therefore fails here even when false is expected.
void ExpectEnabled(const ControlChanges& c, std::initializer_list<int> ids, bool enabled) {
  for (int control : ids) {
    EXPECT_EQ(c.Enabled(control), enabled) << "control " << control;
  }
}

// The counterpart of ExpectEnabled: the control must have no recorded state at all, which differs
// from being recorded as disabled.
void ExpectUntouched(const ControlChanges& c, std::initializer_list<int> ids) {
  for (int control : ids) {
    EXPECT_FALSE(c.Enabled(control).has_value()) << "control " << control;
  }
}

// The combos as the dialog's initialisation leaves them: line modes decoded,
// both protocol combos emptied by the reset.
PortCombos InitialCombos() {
  PortCombos combos;
  combos.protocol1 = ComboState(TemplateProtocolItems(DevicePort::kPort1));
  combos.protocol2 = ComboState(TemplateProtocolItems(DevicePort::kPort2));
  combos.line1 = TemplateLineCombos();
  combos.line2 = TemplateLineCombos();
  // Decoding selects rate, stop bits and parity in the template combos, which start without a
  // selection.
  DecodePortMode(vqd::kPort2DefaultLineMode, combos.line2);
  DecodePortMode(vqd::kPort1DefaultLineMode, combos.line1);
  combos.protocol1.SelectPrefix("MODBUS");
  combos.protocol2.Select("ExtDev");
  // The reset comes last, so the two protocol selections just made are lost along with the items,
  // while the line selections remain.
  ResetPortControls(combos);
  return combos;
}

TEST(PortControlsTest, ResetEmptiesBothProtocolCombosAndDisablesPort2) {
  PortCombos combos = InitialCombos();
  // InitialCombos has already emptied the protocol combos, so they are filled and selected again
  // (index 1 is "MODBUS ASCII", index 3 is "ExtDev"). Otherwise the reset would have nothing to
  // clear.
  combos.protocol1 = ComboState(ProtocolItems(DevicePort::kPort1, false), 1);
  combos.protocol2 = ComboState(ProtocolItems(DevicePort::kPort2, false), 3);
  // A copy from before the call, to show that the reset leaves the line selections of port 2 as
  // they were.
  const LineCombos line2 = combos.line2;
  const ControlChanges c = ResetPortControls(combos);
  EXPECT_TRUE(combos.protocol1.items.empty());
  EXPECT_TRUE(combos.protocol2.items.empty());
  EXPECT_FALSE(combos.protocol1.HasSelection());
  EXPECT_EQ(combos.line2, line2);
  EXPECT_EQ(c.Text(id::kPort1Group), "RS-485");
  ExpectEnabled(c, {id::kPort2Baud, id::kPort2Stop, id::kPort2Parity, id::kPort2Protocol,
                    id::kPort2Group, id::kPort2AddressSpin, id::kPort2Address, id::kVoltageRatio,
                    id::kCurrentRatio},
                false);
  // Two ways of disabling are told apart: the baud combo is switched by style, the address edit is
  // not.
  EXPECT_TRUE(c.enable.at(id::kPort2Baud).byStyle);
  EXPECT_FALSE(c.enable.at(id::kPort2Address).byStyle);
  EXPECT_TRUE(c.invalidate);
}

TEST(PortControlsTest, FillForRs485Variant) {
  PortCombos combos = InitialCombos();
  // The fields are the Ethernet variant, the extended protocol, and the protocol codes of port 1
  // and port 2.
  const PortFlags flags{false, true, vqd::kProtocolModbusAscii, vqd::kProtocolIec};
  const ControlChanges c = FillProtocolCombos(flags, combos);
  EXPECT_EQ(combos.protocol1.items, (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}));
  EXPECT_EQ(combos.protocol1.SelectedText(), "MODBUS ASCII");
  EXPECT_EQ(combos.protocol2.items, (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(combos.protocol2.SelectedText(), "МЭК-101");
  EXPECT_EQ(c.Text(id::kPort1Group), "RS-485-1");
  EXPECT_EQ(c.Text(id::kPort2Group), "RS-485-2");
  ExpectEnabled(c, {id::kPort2Baud, id::kPort2Stop, id::kPort2Parity, id::kPort2Address,
                    id::kPort2Protocol, id::kPort2Group, id::kPort2AddressSpin},
                true);
  // These are switched off explicitly here, whereas MODBUS on an Ethernet port 2 leaves them
  // without a recorded state.
  ExpectEnabled(c, {id::kCyclic, id::kCyclicPeriod, id::kCyclicPeriodLabel}, false);
}

TEST(PortControlsTest, FillForEthernetVariant) {
  PortCombos combos = InitialCombos();
  const ControlChanges c =
      FillProtocolCombos({true, true, vqd::kProtocolExtDev, vqd::kProtocolIec}, combos);
  // Compared with the RS-485 variant, "ExtDev" moves from the list of port 2 to that of port 1.
  EXPECT_EQ(combos.protocol1.items, (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(combos.protocol1.SelectedText(), "ExtDev");
  EXPECT_EQ(combos.protocol2.items, (V{"МЭК-104", "MODBUS TCP/IP"}));
  EXPECT_EQ(combos.protocol2.SelectedText(), "МЭК-104");
  EXPECT_EQ(c.Text(id::kPort1Group), "RS-485");
  EXPECT_EQ(c.Text(id::kPort2Group), "Ethernet");
  ExpectEnabled(c, {id::kPort2Address, id::kPort2AddressSpin, id::kPort2Protocol,
                    id::kPort2Group, id::kCyclic, id::kCyclicPeriod, id::kCyclicPeriodLabel},
                true);
  // An Ethernet port has no serial line to set up, so the fill records nothing for the line combos
  // of port 2.
  ExpectUntouched(c, {id::kPort2Baud, id::kPort2Stop, id::kPort2Parity});

  // A MODBUS TCP/IP code leaves the cyclic controls alone.
  PortCombos other = InitialCombos();
  const ControlChanges m =
      FillProtocolCombos({true, true, vqd::kProtocolModbusAscii, vqd::kProtocolModbusAscii}, other);
  EXPECT_EQ(other.protocol2.SelectedText(), "MODBUS TCP/IP");
  ExpectUntouched(m, {id::kCyclic, id::kCyclicPeriod, id::kCyclicPeriodLabel});
}

TEST(PortControlsTest, FillKeepsCombosThatHaveItemsAndSelectsNothingForUnknownCodes) {
  PortCombos combos = InitialCombos();
  // One item is enough to count as filled. The IEC code in the flags below then changes neither
  // the list nor the selection.
  combos.protocol2 = ComboState({"MODBUS RTU"}, 0);
  FillProtocolCombos({false, true, 9, vqd::kProtocolIec}, combos);
  EXPECT_EQ(combos.protocol2.items, (V{"MODBUS RTU"}));
  EXPECT_EQ(combos.protocol2.SelectedText(), "MODBUS RTU");
  // Code 9 has no item, yet the empty list is still filled; only the selection is missing.
  EXPECT_EQ(combos.protocol1.items.size(), 3u);
  EXPECT_FALSE(combos.protocol1.HasSelection());
  // Code 4 on port 1 of the RS-485 variant: there is no "ExtDev" item.
  PortCombos ext = InitialCombos();
  FillProtocolCombos({false, true, vqd::kProtocolExtDev, vqd::kProtocolExtDev}, ext);
  EXPECT_FALSE(ext.protocol1.HasSelection());
  EXPECT_EQ(ext.protocol2.SelectedText(), "ExtDev");
}

// One row selects text1 on port 1 and lists the controls that must come out enabled and disabled.
// Between them the two lists name all 13 controls of the test's groups, so no control can drop out
// unnoticed.
struct EnableCase {
  const char* text1;
  std::vector<int> enabled;
  std::vector<int> disabled;
};

TEST(PortControlsTest, ProtocolControlsFollowPort1Text) {
  const std::vector<int> iec = {id::kAsduAddressSize, id::kIoaSize, id::kCotSize, id::kAsduType,
                                id::kE5Fc9, id::kE5Fc0};
  const std::vector<int> cell = {id::kCellSizeSpin, id::kCellSize};
  const std::vector<int> line1 = {id::kPort1Baud, id::kPort1Stop, id::kPort1Parity,
                                  id::kPort1Address, id::kPort1AddressSpin};
  // The first list is taken by value, so appending to it leaves the shared group unchanged for the
  // next row.
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const EnableCase cases[] = {
      {"MODBUS ASCII", join(cell, line1), iec},
      {"MODBUS RTU", join(cell, line1), iec},
      {"МЭК-101", join(iec, line1), cell},
      {"ExtDev", {}, join(join(iec, cell), line1)},
      {"", line1, join(iec, cell)},  // items but no selection
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text1);
    PortCombos combos = InitialCombos();
    combos.protocol1 = ComboState(ProtocolItems(DevicePort::kPort1, true));
    // The result is not checked, because the empty text of the last row matches no item and leaves
    // the combo without a selection.
    combos.protocol1.Select(c.text1);
    // The port 1 code stays MODBUS ASCII for each row. The differing results therefore come from
    // the combo's text and not from the flags.
    const ControlChanges ch =
        UpdateProtocolControls({true, false, vqd::kProtocolModbusAscii, vqd::kProtocolExtDev}, combos);
    for (int control : c.enabled) EXPECT_EQ(ch.Enabled(control), true) << control;
    for (int control : c.disabled) EXPECT_EQ(ch.Enabled(control), false) << control;
    // Without the extended protocol port 2 is not touched.
    ExpectUntouched(ch, {id::kPort2Address, id::kPort2Baud, id::kCyclic});
    // The port 2 list was empty from the start and must not be filled on this path.
    EXPECT_TRUE(combos.protocol2.items.empty());
  }
}

// Starts from a line that differs in rate, parity and stop bits, so each of the three must be
// changed by the update. The byte checks the same result as 0x80 + 0x40 + 7.
TEST(PortControlsTest, ExtDevPort1RunsAt19200EvenOneStop) {
  PortCombos combos = InitialCombos();  // port 1 at 9600, none, 2
  combos.protocol1 = ComboState(ProtocolItems(DevicePort::kPort1, true));
  combos.protocol1.Select("ExtDev");
  UpdateProtocolControls({true, false, vqd::kProtocolExtDev, vqd::kProtocolModbusRtu}, combos);
  EXPECT_EQ(combos.line1.baud.SelectedText(), "19200");
  EXPECT_EQ(combos.line1.stop.SelectedText(), "1");
  EXPECT_EQ(combos.line1.parity.SelectedText(), "ЧЕТ");
  EXPECT_EQ(EncodePortMode(combos.line1, vqd::kProtocolExtDev), 0xC7);
}

TEST(PortControlsTest, EmptyPort1ComboIsFilledWithoutExtDev) {
  // The variant makes no difference on this path, although FillProtocolCombos does add "ExtDev" to
  // port 1 for Ethernet.
  for (bool ethernet : {false, true}) {
    PortCombos combos = InitialCombos();
    UpdateProtocolControls({ethernet, false, vqd::kProtocolIec, vqd::kProtocolExtDev}, combos);
    EXPECT_EQ(combos.protocol1.items, (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}));
    EXPECT_EQ(combos.protocol1.SelectedText(), "МЭК-101");
  }
  // Code 4 has no item there: no selection, no protocol controls.
  PortCombos combos = InitialCombos();
  const ControlChanges c =
      UpdateProtocolControls({false, false, vqd::kProtocolExtDev, vqd::kProtocolExtDev}, combos);
  EXPECT_FALSE(combos.protocol1.HasSelection());
  // The outcome matches the empty text in the table above: cell size off, line and address
  // controls of port 1 on.
  EXPECT_EQ(c.Enabled(id::kCellSize), false);
  EXPECT_EQ(c.Enabled(id::kPort1Address), true);
}

TEST(PortControlsTest, ExtendedProtocolHandlesPort2) {
  // RS-485 variant, port 2 ExtDev: filled, then its line forced and locked.
  PortCombos combos = InitialCombos();
  combos.protocol1 = ComboState(ProtocolItems(DevicePort::kPort1, false));
  combos.protocol1.Select("MODBUS RTU");
  combos.protocol2 = ComboState(ProtocolItems(DevicePort::kPort2, false));
  combos.protocol2.Select("ExtDev");
  combos.line2 = TemplateLineCombos();
  DecodePortMode(0x15, combos.line2);
  const ControlChanges c =
      UpdateProtocolControls({false, true, vqd::kProtocolModbusRtu, vqd::kProtocolExtDev}, combos);
  EXPECT_EQ(c.Text(id::kPort2Group), "RS-485-2");
  // The fill enables these same controls in the RS-485 variant, so the lock has to be applied
  // after it.
  ExpectEnabled(c, {id::kPort2Baud, id::kPort2Stop, id::kPort2Parity, id::kPort2Address,
                    id::kPort2AddressSpin},
                false);
  ExpectEnabled(c, {id::kPort2Protocol, id::kPort2Group}, true);
  EXPECT_EQ(EncodePort2Mode(combos.line2, vqd::kProtocolExtDev, false), 0xC7);

  // Port 2 in IEC enables the IEC controls even when port 1 runs MODBUS.
  combos.protocol2.Select("МЭК-101");
  // The cell size stays enabled for MODBUS on port 1 while the IEC fields are enabled for port 2,
  // so both groups are on together. The port 2 address is unlocked again.
  const ControlChanges iec =
      UpdateProtocolControls({false, true, vqd::kProtocolModbusRtu, vqd::kProtocolIec}, combos);
  ExpectEnabled(iec, {id::kAsduAddressSize, id::kAsduType, id::kCellSize, id::kPort2Address},
                true);

  // An empty port-2 combo is filled, but its text was read before: empty.
  PortCombos fresh = InitialCombos();
  fresh.protocol1 = ComboState(ProtocolItems(DevicePort::kPort1, true));
  fresh.protocol1.Select("MODBUS ASCII");
  const ControlChanges eth =
      UpdateProtocolControls({true, true, vqd::kProtocolModbusAscii, vqd::kProtocolIec}, fresh);
  EXPECT_EQ(fresh.protocol2.SelectedText(), "МЭК-104");
  // The cyclic controls come from the fill, which goes by the protocol code, so they are on
  // although the IEC field below stays off.
  ExpectEnabled(eth, {id::kCyclic, id::kCyclicPeriod}, true);
  EXPECT_EQ(eth.Enabled(id::kAsduType), false);
}

TEST(PortControlsTest, IpCyclicAndRatioControls) {
  const ControlChanges on = EnableIpControls(true);
  ExpectEnabled(on, {id::kIpAddress, id::kIpMask, id::kIpGateway, id::kTcpPort}, true);
  // The size shows that nothing besides the four listed controls was recorded.
  EXPECT_EQ(on.enable.size(), 4u);
  ExpectEnabled(EnableIpControls(false), {id::kIpAddress, id::kIpMask, id::kIpGateway, id::kTcpPort},
                false);
  ExpectEnabled(EnableCyclicControls(true), {id::kCyclic, id::kCyclicPeriod, id::kCyclicPeriodLabel},
                true);

  // The text of port 2 counts only when the last argument is true; that of port 1 counts without
  // it.
  EXPECT_TRUE(ExtDevInUse("ExtDev", "", false));
  EXPECT_FALSE(ExtDevInUse("", "ExtDev", false));
  EXPECT_TRUE(ExtDevInUse("MODBUS RTU", "ExtDev", true));
  EXPECT_FALSE(ExtDevInUse("", "", true));

  const ControlChanges ext = RatioControls(true, false);
  ExpectEnabled(ext, {id::kVoltageRatio, id::kCurrentRatio, id::kVoltageRatioLabel,
                      id::kCurrentRatioLabel},
                true);
  EXPECT_TRUE(ext.enable.at(id::kVoltageRatioLabel).byStyle);
  // With the second argument true the current ratio is locked while the voltage ratio stays
  // editable.
  const ControlChanges mapped = RatioControls(true, true);
  ExpectEnabled(mapped, {id::kVoltageRatio, id::kVoltageRatioLabel}, true);
  ExpectEnabled(mapped, {id::kCurrentRatio, id::kCurrentRatioLabel}, false);
  ExpectEnabled(RatioControls(false, false),
                {id::kVoltageRatio, id::kCurrentRatio, id::kVoltageRatioLabel,
                 id::kCurrentRatioLabel},
                false);
}

// The later set wins for control 1, both in its state and in the way it is applied. The text of
// control 2 survives because the later set has none for it, and the invalidate mark carries over.
TEST(PortControlsTest, MergeKeepsTheLaterState) {
  ControlChanges first;
  first.Enable(1, true);
  first.SetText(2, "a");
  ControlChanges later;
  later.EnableByStyle(1, false);
  later.invalidate = true;
  first.Merge(later);
  EXPECT_EQ(first.enable.at(1), (ControlEnable{false, true}));
  EXPECT_EQ(first.Text(2), "a");
  EXPECT_TRUE(first.invalidate);
}

}  // namespace
}  // namespace mirtal
