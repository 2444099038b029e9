// The configuration image: the write form byte by byte for each layout, the
// reader on its own images and on the device's trailers, images that end
// early, the labels, and the comparison of a returned image.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/core/format.h"
#include "common/core/text.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/scale_table.h"
#include "tools/sim/transducer_image.h"

namespace mirtal {
namespace {

using Bytes = std::vector<uint8_t>;

// A transducer's configuration as the simulator keeps it.
Configuration Device(unsigned model, bool extended, bool ethernet = false) {
  return vqd::sim::FactoryConfiguration(model, extended, ethernet);
}

// What the dialog holds when the image arrives: the model's table just
// built (after the refused identify), the layout flags of the wake-up, and
// otherwise the start-up values.
Configuration Shown(const Configuration& device) {
  Configuration c;
  c.model = device.model;
  c.mappedModel = device.mappedModel;
  c.extendedProtocol = device.extendedProtocol;
  c.ethernet = device.ethernet;
  std::string fileName;
  BuildRegisterTable(c.registers, static_cast<unsigned>(c.model), c.mappedModel, fileName);
  return c;
}

// The reply's read form of a write-form image: the address byte in front,
// then the device's trailer.
Bytes ReadForm(const Bytes& writeForm, const Bytes& trailer = {}) {
  Bytes out = {writeForm[2], writeForm[0], writeForm[1]};
  out.insert(out.end(), writeForm.begin() + 3, writeForm.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

const Bytes kTrailer = {2, 3, 0, 1, 5, 0, 0, 0xAB, 0xCD};

// The write form of a configuration that holds its whole layout.
Bytes WriteForm(const Configuration& c, const std::optional<PasswordField>& password = std::nullopt) {
  return BuildDeviceImage(c, password).value();
}

// The scale records as the dialog derives them again after a read.
void Recompute(Configuration& c) { RecomputeScaleRecords(c); }

size_t TemplateRows(const Configuration& c) { return c.registers.templates.size(); }

// A year register of two bytes, for which the dialog shows the extra
// "Время (tmd)" row.
void WithTwoByteYear(Configuration& c) {
  for (RegisterRow& r : c.registers.templates)
    if (vqd::Contains(r.name, "(ty)")) r.size = "2";
  for (ListRow& r : c.registers.list)
    if (vqd::Contains(r.name(), "(ty)")) r.columns[kColSize] = "2";
}

// ---- the write form ---------------------------------------------------------

TEST(DeviceImageWriter, LegacyDeviceIsHeaderAddressesAndCoefficients) {
  const Configuration c = Device(100, false);
  ASSERT_TRUE(c.legacyDevice);
  Bytes expected = {0x00, 0x64, 0x01, 0x15, 0x02, 0x10};
  for (int row = 0; row < 11; ++row) expected.insert(expected.end(), {0x00, static_cast<uint8_t>(row)});
  for (const char* a : {"FF00", "FF01", "FF05", "FF07", "FF09", "FF0B", "FF0D", "FF0F", "FF11"}) {
    const uint64_t v = vqd::ParseLeadingHex(a);
    expected.insert(expected.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
  }
  // Coefficient "5000" is 1.0: 01 00 00; then the size.
  for (int row = 0; row < 11; ++row) expected.insert(expected.end(), {0x01, 0x00, 0x00, 0x02});
  for (uint8_t size : {1, 4, 2, 2, 2, 2, 2, 2, 1}) expected.insert(expected.end(), {0x01, 0x00, 0x00, size});
  EXPECT_EQ(WriteForm(c), expected);
}

TEST(DeviceImageWriter, ExtendedLayoutSectionBySection) {
  Configuration c = Device(1001, true);  // groups B and T: 14 rows, 3 of them time rows
  c.registers.list[2].columns[kColGroup] = "3";
  const Bytes image = WriteForm(c);
  const size_t rows = TemplateRows(c);  // 23 with the tuning rows
  ASSERT_EQ(rows, 23u);
  const size_t records = 11;
  EXPECT_EQ(image.size(), 10 + rows * 3 + rows * 4 + 8 + 1 + records * 4 + 18 + records * 4 + rows);
  // Header: code 1001, address, line modes, port-2 address and ExtDev.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 10), (Bytes{0x03, 0xE9, 0x01, 0x15, 0x02, 0x10, 0x00, 0x02, 0xC7, 0x04}));
  // The time rows' coefficient is 1.0 whatever their text; "Время (ty)"
  // has 3 bytes.
  const size_t coefficients = 10 + rows * 3;
  EXPECT_EQ(Bytes(image.begin() + coefficients + 13 * 4, image.begin() + coefficients + 14 * 4),
            (Bytes{0x01, 0x00, 0x00, 0x03}));
  // Port-1 block: ASCII 255, sizes 1 2, type 10, cause 1, address high 0,
  // options 0, return ASDU 1.
  const size_t port1 = coefficients + rows * 4;
  EXPECT_EQ(Bytes(image.begin() + port1, image.begin() + port1 + 8), (Bytes{0xFF, 1, 2, 10, 1, 0, 0, 1}));
  // Groups: row 2 in group 3, the rest (tuning rows too) in none.
  Bytes groups(rows, 20);
  groups[2] = 23;
  EXPECT_EQ(Bytes(image.end() - static_cast<std::ptrdiff_t>(rows), image.end()), groups);
}

TEST(DeviceImageWriter, TmdRowContributesNoByte) {
  Configuration c = Device(1001, true);
  WithTwoByteYear(c);
  const Bytes before = WriteForm(c);
  ASSERT_TRUE(InsertTmdRow(c.registers, true, false));
  const Bytes with = WriteForm(c);
  // The year row moved one address on; nothing else changed.
  ASSERT_EQ(with.size(), before.size());
  const size_t tyAddress = 10 + 13 * 3;
  EXPECT_EQ(with[tyAddress + 2], before[tyAddress + 2] + 1);
  Bytes undone = with;
  undone[tyAddress + 2] -= 1;
  EXPECT_EQ(undone, before);
}

TEST(DeviceImageWriter, MappedModelSendsEveryTemplateRowAndFixedScaling) {
  const Configuration c = Device(4111, true);
  ASSERT_TRUE(c.mappedModel);
  ASSERT_EQ(c.registers.list.size(), 13u);
  const size_t rows = TemplateRows(c);  // 33 + 9
  ASSERT_EQ(rows, 42u);
  const Bytes image = WriteForm(c);
  EXPECT_EQ(image[0], 0x9B);  // device ID 0x9B75
  EXPECT_EQ(image[1], 0x75);
  ASSERT_EQ(image.size(), 10 + rows * 3 + rows * 4 + 8 + 1 + 120 + 18 + 120 + rows);
  // The rows the list hides are in group 1, rows from 30 on in none.
  Bytes groups(rows, 20);
  for (int r : MappedHiddenTemplateRows()) groups[static_cast<size_t>(r)] = 21;
  EXPECT_EQ(Bytes(image.end() - static_cast<std::ptrdiff_t>(rows), image.end()), groups);
}

TEST(DeviceImageWriter, PortTwoProtocolNetworkBlockAndTcpPort) {
  struct Case {
    unsigned model;
    bool ethernet;
    bool tcpPort;
  };
  for (const Case& k : {Case{4991, false, false}, Case{4991, true, false}, Case{5991, true, true}}) {
    SCOPED_TRACE(k.model);
    Configuration c = Device(k.model, true, k.ethernet);
    c.protocol2 = vqd::kProtocolModbusRtu;
    c.cyclic = true;
    c.cyclicPeriod = 100;
    const Bytes image = WriteForm(c);
    // MODBUS RTU goes out as 255 on an RS-485 port, as 0 on the Ethernet port.
    EXPECT_EQ(image[9], k.ethernet ? 0x00 : 0xFF);
    const Bytes marker = {'I', 'P', 'c', 'o', 'n', 'f', ':', 0};
    const auto at = std::search(image.begin(), image.end(), marker.begin(), marker.end());
    if (!k.ethernet) {
      EXPECT_EQ(at, image.end());
      continue;
    }
    ASSERT_NE(at, image.end());
    Bytes network = {0xC0, 0xA8, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0x00, 0x01, 0x00, 0xC8};
    if (k.tcpPort) network.insert(network.end(), {0x01, 0xF6});  // 502
    EXPECT_EQ(Bytes(at + 8, image.end()), network);
  }
}

TEST(DeviceImageWriter, CyclicPeriodIsSentWithinItsRange) {
  for (auto [period, sent] : {std::pair{100u, 200}, std::pair{70000u, 60000}, std::pair{250u, 250}}) {
    Configuration c = Device(5991, true, true);
    c.cyclicPeriod = period;
    const Bytes image = WriteForm(c);
    EXPECT_EQ(image[image.size() - 4] << 8 | image[image.size() - 3], sent) << period;
  }
}

TEST(DeviceImageWriter, PasswordGoesFirst) {
  const Configuration c = Device(4991, true);
  const Bytes plain = WriteForm(c);
  const Bytes withPassword = WriteForm(c, PasswordBytes("ab"));
  ASSERT_EQ(withPassword.size(), plain.size() + 5);
  EXPECT_EQ(Bytes(withPassword.begin(), withPassword.begin() + 5), (Bytes{'a', 'b', ' ', ' ', ' '}));
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), withPassword.begin() + 5));
}

// An image goes out with its whole layout or not at all: the transducer
// takes its bytes into fixed places.
TEST(DeviceImageWriter, NoImageWithoutItsWholeLayout) {
  struct Case {
    const char* what;
    unsigned model;
    bool extended;
    std::function<void(Configuration&)> change;
    bool built;
  };
  const Case cases[] = {
      {"whole", 4991, true, [](Configuration&) {}, true},
      {"whole, mapped", 4111, true, [](Configuration&) {}, true},
      {"no ratio block", 4991, true, [](Configuration& c) { c.ratioBlock.clear(); }, false},
      {"ratio block short", 4991, true, [](Configuration& c) { c.ratioBlock.pop_back(); }, false},
      {"no setpoints", 4991, true, [](Configuration& c) { c.setpoints.clear(); }, false},
      {"a setpoint pair short", 4991, true, [](Configuration& c) { c.setpoints.resize(c.setpoints.size() - 2); },
       false},
      {"a setpoint pair more", 4991, true, [](Configuration& c) { c.setpoints.insert(c.setpoints.end(), {1, 2}); },
       false},
      {"a scale record short", 4991, true, [](Configuration& c) { c.scaleRecords.resize(c.scaleRecords.size() - 4); },
       false},
      {"mapped, 29 setpoint pairs", 4111, true, [](Configuration& c) { c.setpoints.resize(58); }, false},
      // Without the extended protocol, and on a legacy device, the arrays
      // are no part of the image.
      {"not extended", 3001, false,
       [](Configuration& c) {
         c.ratioBlock.clear();
         c.setpoints.clear();
         c.scaleRecords.clear();
       },
       true},
      {"legacy", 300, true,
       [](Configuration& c) {
         c.ratioBlock.clear();
         c.setpoints.clear();
       },
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Configuration c = Device(k.model, k.extended);
    k.change(c);
    EXPECT_EQ(HasWholeImageLayout(c), k.built);
    EXPECT_EQ(BuildDeviceImage(c, std::nullopt).has_value(), k.built);
    EXPECT_EQ(BuildDeviceImage(c, PasswordBytes("12345")).has_value(), k.built);
  }
}

// ---- reading ----------------------------------------------------------------------

TEST(DeviceImageReader, WhatTheDeviceSendsIsWhatTheDialogSendsBack) {
  struct Case {
    unsigned model;
    bool extended;
    bool ethernet;
  };
  const Case cases[] = {{100, false, false}, {3001, false, false}, {4991, true, false}, {401, true, false},
                        {4111, true, false}, {4210, true, false}, {5991, true, true}, {4991, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(vqd::Format("model %u extended %d ethernet %d", k.model, k.extended, k.ethernet));
    Configuration device = Device(k.model, k.extended, k.ethernet);
    device.address1 = 0x0105;
    device.registers.list[1].columns[kColGroup] = "2";
    device.ratioBlock[2] = 7;
    Recompute(device);
    const Bytes sent = WriteForm(device);
    const std::optional<ParsedImage> parsed = ParseDeviceImage(ReadForm(sent, kTrailer), Shown(device));
    ASSERT_TRUE(parsed);
    Configuration shown = parsed->config;
    EXPECT_EQ(shown.legacyDevice, k.model <= 400);
    EXPECT_EQ(shown.address1, device.legacyDevice ? 0x05u : 0x0105u);
    Recompute(shown);
    // A verify right after the read compares with this.
    EXPECT_EQ(WriteForm(shown), sent);
    if (!device.legacyDevice) {
      EXPECT_EQ(shown.registers.list[1].columns[kColGroup], "2");
    }
  }
}

TEST(DeviceImageReader, ListColumnsAndTemplatesTakeTheImage) {
  Configuration device = Device(3001, true);
  device.registers.templates[1].address = "0x000123";
  device.registers.templates[2].coefficient = "7500";
  const std::optional<ParsedImage> parsed = ParseDeviceImage(ReadForm(WriteForm(device)), Shown(device));
  ASSERT_TRUE(parsed);
  const RegisterModel& regs = parsed->config.registers;
  EXPECT_EQ(regs.list[1].columns[kColAddress], "0x000123");
  EXPECT_EQ(regs.list[2].columns[kColCoefficient], "7500");
  EXPECT_EQ(regs.list[2].columns[kColSize], "2");
  EXPECT_EQ(regs.templates[1].address, "0x000123");
  // Time rows show no coefficient; the tuning rows are skipped untouched.
  EXPECT_EQ(regs.list[26].columns[kColCoefficient], "");
  EXPECT_EQ(regs.templates.back(), TuningRows().back());
}

TEST(DeviceImageReader, LegacyDeviceShowsShortAddressesAndTheLineModesProtocol) {
  for (auto [lineMode, protocol] : {std::pair{uint8_t{0x15}, vqd::kProtocolModbusAscii},
                                    std::pair{uint8_t{0x97}, vqd::kProtocolModbusRtu}}) {
    Configuration device = Device(300, false);
    device.lineMode1 = lineMode;
    const std::optional<ParsedImage> parsed =
        ParseDeviceImage(ReadForm(WriteForm(device), kTrailer), Shown(device));
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->config.legacyDevice);
    EXPECT_EQ(parsed->config.protocol1, protocol);
    EXPECT_EQ(parsed->config.registers.list[3].columns[kColAddress], "0x0003");
    // No trailer is read for a legacy device.
    EXPECT_TRUE(parsed->trailer.version.empty());
    EXPECT_FALSE(parsed->trailer.checksum);
  }
}

TEST(DeviceImageReader, MappedModelFillsTheHiddenRowsTemplatesOnly) {
  Configuration device = Device(4111, true);
  device.registers.templates[5].address = "0x000999";
  device.registers.templates[5].size = "4";
  Bytes image = ReadForm(WriteForm(device));
  // Group codes of a hidden row and of template row 31 (a time row).
  const size_t groups = image.size() - TemplateRows(device);
  image[groups + 5] = 25;
  image[groups + 31] = 27;
  image[groups + 8] = 22;  // template row 8 is list row 4
  const std::optional<ParsedImage> parsed = ParseDeviceImage(image, Shown(device));
  ASSERT_TRUE(parsed);
  const RegisterModel& regs = parsed->config.registers;
  EXPECT_EQ(regs.templates[5].address, "0x000999");
  EXPECT_EQ(regs.templates[5].size, "4");
  ASSERT_EQ(regs.list.size(), 13u);
  for (const ListRow& row : regs.list) EXPECT_NE(row.columns[kColAddress], "0x000999");
  EXPECT_EQ(regs.list[4].columns[kColGroup], "2");
  EXPECT_EQ(regs.list[11].columns[kColGroup], "");  // template row 31
  EXPECT_EQ(parsed->config.reverseFlags, Bytes(30, 0));
  EXPECT_EQ(parsed->config.setpoints.size(), 60u);
  EXPECT_EQ(parsed->config.scaleRecords.size(), 120u);
}

TEST(DeviceImageReader, PortTwoProtocolByteReplacesOnlyIecAndExtDev) {
  struct Case {
    uint8_t lineMode;
    uint8_t stored;
    vqd::ProtocolCode shown;
  };
  const Case cases[] = {{0xC7, 255, vqd::kProtocolModbusRtu}, {0x45, 255, vqd::kProtocolModbusAscii},
                        {0xC7, 0, vqd::kProtocolModbusRtu},   {0xC7, 1, vqd::kProtocolIec},
                        {0x45, 4, vqd::kProtocolExtDev}};
  for (const Case& k : cases) {
    Configuration device = Device(4991, true);
    Bytes image = WriteForm(device);
    image[8] = k.lineMode;
    image[9] = k.stored;
    const std::optional<ParsedImage> parsed = ParseDeviceImage(ReadForm(image), Shown(device));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->config.protocol2, k.shown) << int(k.lineMode) << " " << int(k.stored);
  }
}

TEST(DeviceImageReader, TrailerFormsByTheBytesLeft) {
  struct Case {
    size_t bytes;
    Bytes version;
    std::optional<uint16_t> checksum;
  };
  const Case cases[] = {
      {9, {1, 2, 3, 4, 5}, 0x0809}, {8, {1, 2, 3, 4}, 0x0708}, {7, {}, 0x0304}, {6, {}, 0x0304},
      {5, {1, 2, 3, 4, 5}, {}},     {4, {1, 2, 3, 4}, {}},     {3, {}, {}},     {0, {}, {}},
  };
  const Configuration device = Device(4991, true);
  const Bytes image = ReadForm(WriteForm(device));
  for (const Case& k : cases) {
    const Bytes trailer = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes withTrailer = image;
    withTrailer.insert(withTrailer.end(), trailer.begin(), trailer.begin() + static_cast<std::ptrdiff_t>(k.bytes));
    const std::optional<ParsedImage> parsed = ParseDeviceImage(withTrailer, Shown(device));
    ASSERT_TRUE(parsed) << k.bytes;
    EXPECT_EQ(parsed->trailer.version, k.version) << k.bytes;
    EXPECT_EQ(parsed->trailer.checksum, k.checksum) << k.bytes;
  }
}

TEST(DeviceImageReader, NetworkBlock) {
  Configuration device = Device(5991, true, true);
  device.cyclic = true;
  const Configuration shown = Shown(device);
  auto parse = [&](const Bytes& image) { return ParseDeviceImage(image, shown); };

  std::optional<ParsedImage> parsed = parse(ReadForm(WriteForm(device), kTrailer));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->networkBlock);
  EXPECT_EQ(parsed->config.ipAddress, 0xC0A8000Au);
  EXPECT_EQ(parsed->config.ipMask, 0xFFFFFF00u);
  EXPECT_EQ(parsed->config.ipGateway, 0xC0A80001u);
  EXPECT_TRUE(parsed->config.cyclic);
  EXPECT_EQ(parsed->config.tcpPort, 502u);
  EXPECT_EQ(parsed->trailer.checksum, 0xABCD);

  // The cyclic flag is the lowest bit of its two bytes' sum.
  Bytes image = ReadForm(WriteForm(device));
  image[image.size() - 6] = 1;
  parsed = parse(image);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->config.cyclic);

  // Without the TCP port (seven bytes or fewer after the period) the port
  // shown stays.
  const Configuration below5000 = Device(4991, true, true);
  Configuration shownBefore = Shown(below5000);
  shownBefore.tcpPort = 1234;
  parsed = ParseDeviceImage(ReadForm(WriteForm(below5000), {1, 2, 3, 4, 5, 6, 7}), shownBefore);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->networkBlock);
  EXPECT_EQ(parsed->config.tcpPort, 1234u);

  // Without the marker: no IP addresses, TCP port 80.
  const Configuration serial = Device(4991, true);
  parsed = ParseDeviceImage(ReadForm(WriteForm(serial), kTrailer), shownBefore);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->networkBlock);
  EXPECT_EQ(parsed->config.ipAddress, 0xFFFFFFFFu);
  EXPECT_EQ(parsed->config.ipGateway, 0xFFFFFFFFu);
  EXPECT_EQ(parsed->config.tcpPort, 80u);
}

TEST(DeviceImageReader, YearRowOfTwoBytesComesOneAddressBack) {
  Configuration device = Device(1001, true);
  WithTwoByteYear(device);
  const Bytes sent = WriteForm(device);
  std::optional<ParsedImage> parsed = ParseDeviceImage(ReadForm(sent), Shown(device));
  ASSERT_TRUE(parsed);
  RegisterModel& regs = parsed->config.registers;
  EXPECT_EQ(regs.list[13].columns[kColAddress], "0x00000C");  // sent as 0x0D
  EXPECT_EQ(regs.templates[13].address, "0x00000C");
  // The extra "Время (tmd)" row takes the address back.
  ASSERT_TRUE(InsertTmdRow(regs, true, false));
  Recompute(parsed->config);
  EXPECT_EQ(WriteForm(parsed->config), sent);
  // ... and is taken out again before the next image is read.
  parsed = ParseDeviceImage(ReadForm(sent), parsed->config);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->config.registers.list.size(), 14u);
}

TEST(DeviceImageReader, ImageThatEndsEarlyGivesNothing) {
  for (auto [model, ethernet] : {std::pair{4991u, false}, std::pair{5991u, true}, std::pair{4111u, false},
                                 std::pair{200u, false}}) {
    SCOPED_TRACE(model);
    const Configuration device = Device(model, model > 400, ethernet);
    const Bytes image = ReadForm(WriteForm(device));
    // Everything up to the group codes is needed; the network part and
    // the trailer are not. A legacy device's image ends with the listed
    // rows' coefficients (the tuning rows' are not read).
    const size_t networkPart = ethernet ? 8 + 12 + 2 + 2 + 2 : 0;
    const size_t unread = device.legacyDevice ? 4 * kTuningRowCount : 0;
    const size_t needed = image.size() - networkPart - unread;
    const Configuration shown = Shown(device);
    for (size_t n = 0; n < image.size(); ++n) {
      const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_EQ(ParseDeviceImage(cut, shown).has_value(), n >= needed) << n;
    }
  }
}

TEST(DeviceImageReader, EmptyListIsBuiltFromTheDeviceCode) {
  const Configuration device = Device(2001, true);
  Configuration shown;
  shown.extendedProtocol = true;
  const std::optional<ParsedImage> parsed = ParseDeviceImage(ReadForm(WriteForm(device)), shown);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->config.registers.list.size(), 18u);
  EXPECT_EQ(parsed->tableFileName, "VQD_2XX.dat");
  // With a list there is nothing to build.
  EXPECT_FALSE(ParseDeviceImage(ReadForm(WriteForm(device)), Shown(device))->tableFileName);
}

// ---- labels -------------------------------------------------------------------------

TEST(DeviceImageLabels, Firmware) {
  EXPECT_EQ(FirmwareLabel({1, 2, 3, 4}, false), "VQD v. 1.2.3.4");
  EXPECT_EQ(FirmwareLabel({1, 2, 3, 4}, true), "VQD v. 1.2.3.4");
  EXPECT_EQ(FirmwareLabel({0, 0, 0, 0, 0x37}, false), "VQD-C v. 3.7");
  EXPECT_EQ(FirmwareLabel({0, 0, 0, 0, 0x37}, true), "VQD-C v. 3.7");
  EXPECT_EQ(FirmwareLabel({2, 3, 0, 1, 5}, true), "VQD-E v. 2.3.0.1.5");
  EXPECT_EQ(FirmwareLabel({2, 3, 0, 1, 5}, false), "VQD v. 2.3.0.1");
  EXPECT_EQ(FirmwareLabel({}, false), std::nullopt);
  EXPECT_EQ(ChecksumLabel(0x0A1F), "Контрольная сумма 0x0A1F");
}

TEST(DeviceImageLabels, Model) {
  struct Case {
    unsigned model;
    bool mapped;
    bool ethernet;
    const char* firmware;
    const char* label;
  };
  const Case cases[] = {
      {1231, false, false, "VQD v. 1.2.3.4", "VQD123-11"},
      {5004, false, true, "VQD v. 1.2.3.4", "VQD300-00-E"},
      {4110, true, false, "VQD v. 1.2.3.4", "VQD110-00"},
      {4213, true, false, "VQD v. 1.2.3.4", "VQD120-10"},
      {3002, false, false, "VQD-C v. 3.7", "VQD300-01C"},
      {3006, false, false, "VQD-C v. 3.7", "VQD300-01-"},
      {3001, false, true, "VQD-C v. 3.7", "VQD300-11CE"},
      {4998, false, true, "VQD v. 1.2.3.4", "VQD499-"},
  };
  for (const Case& k : cases) EXPECT_EQ(ModelLabel(k.model, k.mapped, k.ethernet, k.firmware), k.label) << k.model;
}

// ---- returned images ------------------------------------------------------------------

TEST(ReturnedImage, TheTrailerTakesNoPartAndIsKeptForTheDialog) {
  const Configuration device = Device(4991, true);
  const Bytes built = WriteForm(device);
  for (size_t trailer : {9u, 8u, 5u, 4u}) {
    const Bytes tail(kTrailer.begin(), kTrailer.begin() + static_cast<std::ptrdiff_t>(trailer));
    const Bytes received = ReadForm(built, tail);
    const ReturnedImageCheck check = CheckReturnedImage(received, built, false);
    ASSERT_TRUE(check.equal) << trailer;
    EXPECT_FALSE(check.mappedModel);
    // A four-byte version with its checksum is not kept.
    EXPECT_EQ(check.readForm, trailer == 8 ? ReadForm(built) : received) << trailer;
  }
}

TEST(ReturnedImage, DifferencesAndShortImages) {
  const Configuration device = Device(4991, true);
  const Bytes built = WriteForm(device);
  Bytes received = ReadForm(built, kTrailer);
  received[40] ^= 1;
  EXPECT_FALSE(CheckReturnedImage(received, built, false).equal);
  const Bytes shorter = ReadForm(Bytes(built.begin(), built.end() - 1));
  EXPECT_FALSE(CheckReturnedImage(shorter, built, false).equal);
  // A refusal in place of the image.
  EXPECT_FALSE(CheckReturnedImage({0x01, 0x0F, 0x7F}, built, false).equal);
  EXPECT_FALSE(CheckReturnedImage({0x01, 0x04}, built, false).equal);
  EXPECT_FALSE(CheckReturnedImage({}, built, false).equal);
  // No image built (a configuration without its whole layout): nothing
  // returned equals it.
  for (const Bytes& none : {Bytes{}, Bytes{'1', '2', '3', '4', '5'}}) {
    EXPECT_FALSE(CheckReturnedImage(ReadForm(built, kTrailer), none, !none.empty()).equal) << none.size();
  }
}

TEST(ReturnedImage, WriteEchoWithoutThePassword) {
  const Configuration device = Device(4991, true);
  const Bytes sent = WriteForm(device, PasswordBytes("secret"));
  const Bytes echo = ReadForm(WriteForm(device), kTrailer);
  const ReturnedImageCheck check = CheckReturnedImage(echo, sent, true);
  ASSERT_TRUE(check.equal);
  EXPECT_EQ(check.readForm, echo);
}

TEST(ReturnedImage, MappedModelComesBackAsItsModelNumber) {
  const Configuration device = Device(4210, true);
  const Bytes built = WriteForm(device);
  const ReturnedImageCheck check = CheckReturnedImage(ReadForm(built, kTrailer), built, false);
  ASSERT_TRUE(check.equal);
  EXPECT_TRUE(check.mappedModel);
  EXPECT_EQ(check.readForm[1] << 8 | check.readForm[2], 4210);
  EXPECT_EQ(check.readForm[0], 0x01);
}

}  // namespace
}  // namespace mirtal
