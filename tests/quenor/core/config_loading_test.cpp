// A configuration file taken over into the monitor's configuration: what
// each part of the file sets, what a file that ends early leaves as it was,
// the month and day row, the line texts and the nominal pairs.
#include "quenor/core/config_loading.h"

#include <gtest/gtest.h>

#include "tests/support/monitor_config.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

// The file's bytes cut after the given field.
Bytes CutAfter(const mirtal::ConfigFileFields& f, int field) {
  std::vector<size_t> ends;
  Bytes bytes = mirtal::EncodeConfigFile(f, &ends);
  bytes.resize(ends.at(static_cast<size_t>(field - 1)));
  return bytes;
}

// A configuration that an earlier file left.
MonitorConfig Earlier() {
  MonitorConfig c;
  c.configFileName = "old.dat";
  c.groupCodes = {25, 25};
  c.protocol = 0;
  c.deviceProtocol = 255;
  c.nominalVoltage = 100;
  c.nominalCurrent = 1;
  c.ipAddress = 0x0A000001;
  c.iec.ioaSize = 1;
  return c;
}

TEST(ConfigLoading, WholeFile) {
  MonitorConfig c = Earlier();
  std::string error;
  ASSERT_TRUE(ReadMonitorConfig(mirtal::EncodeConfigFile(vqd::test::Model4991ConfigFile()), "VQD_4XX.dat", c, error)) << error;
  EXPECT_EQ(c.configFileName, "VQD_4XX.dat");
  // The tuning rows are not shown, but their divisors are kept; the time
  // rows gain a month and day row in front of a 2-byte year row only.
  EXPECT_EQ(c.rows.size(), 33u);
  EXPECT_EQ(c.divisors.size(), 42u);
  EXPECT_EQ(c.divisors.back(), "5000");
  EXPECT_EQ(c.rows[0].name, "Действующее значение напряжения фазы A (Ua)");
  EXPECT_EQ(c.rows[23].name, "Реактивная мощность фазы A (Qfa)");
  EXPECT_EQ(QuantityOfName(c.rows[23].name), kQQfa);
  EXPECT_EQ(c.startRegister, 0u);
  EXPECT_EQ(c.groupCodes.size(), 33u);
  EXPECT_EQ(c.groupCodes[1], 22);
  // Address 0x0105, 19200 baud, even parity, 8 data bits, 1 stop bit.
  EXPECT_EQ(c.deviceAddress, 0x0105);
  EXPECT_EQ(c.baud + "," + c.parity + "," + c.dataBits + "," + c.stopBits, "19200,ЧЕТ,8,1");
  EXPECT_EQ(c.iec, (IecFieldSizes{2, 3, 2, 9}));
  EXPECT_EQ(c.deviceProtocol, 0);
  // Nominal index 5: 380 V, 2.5 A.
  EXPECT_DOUBLE_EQ(c.nominalVoltage, 380);
  EXPECT_DOUBLE_EQ(c.nominalCurrent, 2.5);
  EXPECT_EQ(c.scale, ScaleFactorsFor(380, 2.5));
  // The Ethernet port speaks IEC-104: "МЭК-104" over the RTU of port 1.
  EXPECT_EQ(c.protocol, 4);
  EXPECT_EQ(c.ipAddress, 0xC0A80005u);
}

TEST(ConfigLoading, WhatEachPartChooses) {
  struct Case {
    uint8_t protocol1, protocol2;
    int lastField;
    std::optional<uint8_t> protocol;
  };
  const Case cases[] = {
      {0, 4, 30, 1},    {255, 4, 30, 0},   {1, 4, 30, 3},  {4, 4, 30, 0},  // ExtDev leaves the earlier choice
      {0, 0, 30, 2},    {0, 255, 30, 2},   {0, 1, 23, 1},  {0, 1, 16, 1},  {255, 1, 7, 0},
  };
  for (const Case& k : cases) {
    mirtal::ConfigFileFields f = vqd::test::Model4991ConfigFile();
    f.protocol1 = k.protocol1;
    f.protocol2 = k.protocol2;
    MonitorConfig c = Earlier();
    std::string error;
    ASSERT_TRUE(ReadMonitorConfig(CutAfter(f, k.lastField), "a.dat", c, error));
    EXPECT_EQ(c.protocol, k.protocol) << int(k.protocol1) << " " << int(k.protocol2) << " " << k.lastField;
  }
}

// A file that ends early sets what it holds and leaves the rest.
TEST(ConfigLoading, FileEndingEarly) {
  const mirtal::ConfigFileFields f = vqd::test::Model4991ConfigFile();
  std::string error;

  MonitorConfig legacy = Earlier();
  ASSERT_TRUE(ReadMonitorConfig(CutAfter(f, mirtal::kBasicLastField), "legacy.dat", legacy, error));
  EXPECT_EQ(legacy.rows.size(), 33u);  // no month and day row without the extended part
  EXPECT_EQ(legacy.deviceAddress, 0x05);
  EXPECT_EQ(legacy.baud, "19200");
  EXPECT_EQ(legacy.groupCodes, (GroupCodes{25, 25}));
  EXPECT_EQ(legacy.deviceProtocol, 255);
  EXPECT_EQ(legacy.iec.ioaSize, 1);
  EXPECT_EQ(legacy.protocol, 0);
  EXPECT_DOUBLE_EQ(legacy.nominalCurrent, 1);
  EXPECT_EQ(legacy.ipAddress, 0x0A000001u);

  // Inside the group codes: those read so far, no protocol chosen.
  Bytes cut = CutAfter(f, 15);
  cut.resize(cut.size() + 4, kGroupNone);
  MonitorConfig partial = Earlier();
  ASSERT_TRUE(ReadMonitorConfig(cut, "cut.dat", partial, error));
  EXPECT_EQ(partial.groupCodes.size(), 4u);
  EXPECT_EQ(partial.iec.ioaSize, 3);
  EXPECT_EQ(partial.deviceAddress, 0x0105);
  EXPECT_EQ(partial.protocol, 0);

  // Inside the rows: refused, nothing changes.
  const Bytes whole = mirtal::EncodeConfigFile(f);
  MonitorConfig kept = Earlier();
  EXPECT_FALSE(ReadMonitorConfig(Bytes(whole.begin(), whole.begin() + 200), "short.dat", kept, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(kept.configFileName, "old.dat");
  EXPECT_TRUE(kept.rows.empty());
}

TEST(ConfigLoading, MonthAndDayRow) {
  RowTable rows = {{"(Ua)", "0x0000", "2"}, {"Время (tms)", "0x0001", "2"}, {"Время (ty)", "0x0003", "2"}};
  GroupCodes codes = {21, 20, 20};
  AddMonthDayRow(rows, codes);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], (MonitorRow{"Время (tmd)", "0x0003", "2"}));
  EXPECT_EQ(rows[3], (MonitorRow{"Время (ty)", "0x000004", "2"}));
  EXPECT_EQ(codes, (GroupCodes{21, 20, 20, 20}));

  // Once only; never for a 3-byte year.
  AddMonthDayRow(rows, codes);
  EXPECT_EQ(rows.size(), 4u);
  RowTable threeBytes = {{"Время (ty)", "0x0003", "3"}};
  GroupCodes none;
  AddMonthDayRow(threeBytes, none);
  EXPECT_EQ(threeBytes.size(), 1u);
}

TEST(ConfigLoading, LineTextsAndNominalPairs) {
  const struct {
    uint8_t mode;
    const char* text;
  } lines[] = {{0x15, "9600,НЕТ,7,2"}, {0xC7, "19200,ЧЕТ,8,1"}, {0x7A, "64000,НЕЧЕТ,7,2"}, {0x10, ",НЕТ,7,2"},
               {0x0B, ",НЕТ,7,1"}};
  for (const auto& l : lines) {
    MonitorConfig c;
    SetLineTexts(l.mode, c);
    EXPECT_EQ(c.baud + "," + c.parity + "," + c.dataBits + "," + c.stopBits, l.text) << int(l.mode);
  }
  double u = 0, i = 0;
  ASSERT_TRUE(NominalPair(5, u, i));
  EXPECT_EQ(u, 380);
  EXPECT_EQ(i, 2.5);
  ASSERT_TRUE(NominalPair(3, u, i));
  EXPECT_EQ(u, 100);
  EXPECT_EQ(i, 0.5);
  EXPECT_FALSE(NominalPair(9, u, i));
  EXPECT_EQ(u, 100);

  // Index 9 leaves the pair and still computes the factors from it.
  mirtal::ConfigFileFields f = vqd::test::Model4991ConfigFile();
  f.nominalPresetIndex = 9;
  MonitorConfig c = Earlier();
  c.scale = DefaultScaleFactors();
  std::string error;
  ASSERT_TRUE(ReadMonitorConfig(mirtal::EncodeConfigFile(f), "n.dat", c, error));
  EXPECT_DOUBLE_EQ(c.nominalCurrent, 1);
  EXPECT_EQ(c.scale, ScaleFactorsFor(100, 1));
}

}  // namespace
}  // namespace quenor
