// A configuration through the configuration file and back: the coefficient
// texts, the rows that the file leaves out and puts back, the group codes,
// the parts a file of an older device lacks and the flags by where a file
// ends.
#include "mirtal/core/config_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/nominal_preset.h"
#include "common/core/ratio_block.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/register_ops.h"
#include "tests/mirtal/core/config_fixture.h"
#include "tests/mirtal/core/model_fixture.h"

namespace mirtal {
namespace {

using Bytes = std::vector<uint8_t>;
using test::DeviceKind;
using test::MakeConfiguration;

Bytes Saved(const Configuration& c) { return EncodeConfigFile(StoreConfiguration(c)); }

// Opens a file on top of `before`; the file must be accepted.
Configuration Opened(const Bytes& bytes, Configuration before = {}, ConfigurationLoad* load = nullptr) {
  const ConfigFileDecoding d = DecodeConfigFile(bytes);
  EXPECT_EQ(d.error, ConfigFileError::kNone);
  const ConfigurationLoad l = LoadConfiguration(d.fields, before);
  if (load) *load = l;
  return before;
}

TEST(ConfigStore, CoefficientTextsBothWays) {
  struct Case {
    const char* name;
    const char* shown;
    bool mapped;
    const char* file;
    const char* back;
  };
  const Case cases[] = {
      {"Напряжение фазы A (Ua)", "5000", false, "1.0000", "5000"},
      {"Ток фазы A (Ia)", "4321", false, "0.8642", "4321"},
      {"Частота (f)", "50000", false, "1.0000", "50000"},
      {"Частота (f)", "45000", false, "0.9000", "45000"},
      {"Сброс накопленной энергии (Wrst)", "1.000", false, "1.0000", "1.000"},
      {"Время интегрирования электрической энергии (te)", "2.5", false, "2.5000", "2.500"},
      {"Время (tms)", "", false, "1.0000", ""},
      {"Время (ty)", "", true, "1.0000", ""},
      {"Коэффициент мощности фазы A (PFa)", "5000", false, "1.0000", ""},
      {"Коэффициент мощности общий (DPF)", "5000", true, "5000.0000", ""},
      {"Режим (4-х или 3-х проводная сеть)", "5000", false, "1.0000", "5000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileCoefficientText(c.name, c.shown, c.mapped), c.file);
    EXPECT_EQ(ShownCoefficientText(c.name, c.file), c.back);
  }
}

TEST(ConfigStore, ASavedFileOpensToTheSameConfiguration) {
  for (DeviceKind kind : test::AllDeviceKinds()) {
    SCOPED_TRACE(test::KindName(kind));
    const Configuration original = MakeConfiguration(kind);
    const Bytes first = Saved(original);
    const Configuration opened = Opened(first);

    EXPECT_EQ(opened.model, original.model);
    EXPECT_EQ(opened.mappedModel, original.mappedModel);
    EXPECT_EQ(opened.legacyDevice, original.legacyDevice);
    EXPECT_EQ(opened.extendedProtocol, original.extendedProtocol);
    EXPECT_EQ(opened.ethernet, original.ethernet);
    EXPECT_EQ(test::ColumnTexts(opened.registers, kColName), test::ColumnTexts(original.registers, kColName));
    EXPECT_EQ(test::ColumnTexts(opened.registers, kColAddress), test::ColumnTexts(original.registers, kColAddress));
    EXPECT_EQ(opened.registers.templates.size(), original.registers.templates.size());
    EXPECT_EQ(opened.registers.hiddenFlags, original.registers.hiddenFlags);
    EXPECT_EQ(opened.lineMode1, original.lineMode1);
    EXPECT_EQ(opened.cellSize, original.cellSize);
    EXPECT_EQ(opened.wiring, original.wiring);
    if (!original.legacyDevice) {
      EXPECT_EQ(opened.address1, original.address1);
      EXPECT_EQ(opened.protocol1, original.protocol1);
      EXPECT_EQ(opened.asduType, original.asduType);
      EXPECT_EQ(opened.iecOptions, original.iecOptions);
      EXPECT_EQ(test::ColumnTexts(opened.registers, kColGroup), test::ColumnTexts(original.registers, kColGroup));
    }
    if (original.extendedProtocol && !original.mappedModel) {
      EXPECT_EQ(opened.scaleRecords, original.scaleRecords);
      EXPECT_EQ(opened.reverseFlags, original.reverseFlags);
      EXPECT_EQ(opened.setpoints, original.setpoints);
      EXPECT_EQ(opened.ratioBlock, original.ratioBlock);
      EXPECT_EQ(opened.protocol2, original.protocol2);
      EXPECT_EQ(opened.address2, original.address2);
    }
    if (original.ethernet) {
      EXPECT_EQ(opened.ipAddress, original.ipAddress);
      EXPECT_EQ(opened.ipMask, original.ipMask);
      EXPECT_EQ(opened.ipGateway, original.ipGateway);
      EXPECT_EQ(opened.cyclic, original.cyclic);
      EXPECT_EQ(opened.cyclicPeriod, original.cyclicPeriod);
      EXPECT_EQ(opened.tcpPort, original.tcpPort);
    }
    // Saved again it is the same file.
    EXPECT_EQ(Saved(opened), first);
  }
}

TEST(ConfigStore, FlagsByWhereTheFileEnds) {
  ConfigFileFields full = StoreConfiguration(MakeConfiguration(DeviceKind::kEthernet));
  std::vector<size_t> ends;
  const Bytes bytes = EncodeConfigFile(full, &ends);
  for (const bool ethernetBefore : {false, true}) {
    Configuration before;
    before.ethernet = ethernetBefore;
    before.tcpPort = 502;
    for (size_t size = ends[kBasicLastField - 1]; size <= bytes.size(); ++size) {
      SCOPED_TRACE(size);
      const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
      ConfigurationLoad load;
      const Configuration c = Opened(cut, before, &load);
      int last = 0;
      for (size_t i = 0; i < ends.size(); ++i) last = ends[i] <= size ? static_cast<int>(i) + 1 : last;

      struct Flags {
        bool legacy, extended, ethernet;
      } expected{};
      if (last < kIecLastField) expected = {true, false, ethernetBefore};
      else if (last < kExtendedLastField) expected = {false, false, ethernetBefore};
      else if (last < 29) expected = {false, true, false};
      else expected = {false, true, true};
      EXPECT_EQ(c.legacyDevice, expected.legacy);
      EXPECT_EQ(c.extendedProtocol, expected.extended);
      EXPECT_EQ(c.ethernet, expected.ethernet);
      EXPECT_EQ(load.ethernetRead, last >= 29);
      EXPECT_EQ(load.ipControlsOff, last >= kExtendedLastField && last < 29);
      if (last == 29) {
        EXPECT_EQ(c.tcpPort, 80u);
      } else if (last == kEthernetLastField) {
        EXPECT_EQ(c.tcpPort, 2404u);
      } else {
        EXPECT_EQ(c.tcpPort, 502u);
      }
    }
  }
}

TEST(ConfigStore, AFileWithoutTheExtendedBlockGetsItsDefaults) {
  // Model 400 holds "Частота (f)" among its rows.
  Configuration before = MakeConfiguration(DeviceKind::kEthernet);
  const Configuration c = Opened(Saved(MakeConfiguration(DeviceKind::kLegacy)), before);
  EXPECT_TRUE(c.legacyDevice);
  EXPECT_FALSE(c.extendedProtocol);
  EXPECT_TRUE(c.ethernet);  // as it was
  EXPECT_EQ(c.address1, 17u);
  EXPECT_EQ(c.protocol1, 255);  // seven data bits in the line mode: MODBUS ASCII
  EXPECT_EQ(c.asduType, before.asduType);
  const size_t rows = c.registers.list.size();
  ASSERT_EQ(rows, 27u);
  EXPECT_EQ(c.scaleRecords, Bytes(4 * rows, 0));
  EXPECT_EQ(c.ratioBlock, vqd::DefaultRatioBlock());
  ASSERT_EQ(c.setpoints.size(), 2 * rows);
  for (size_t i = 0; i < rows; ++i) {
    const bool frequency = IsFrequencyRow(c.registers.list[i].name());
    EXPECT_EQ(c.setpoints[2 * i], frequency ? 49500 : 500) << i;
    EXPECT_EQ(c.setpoints[2 * i + 1], frequency ? 50500 : 5500) << i;
    // The reverse flag of preset 0's record with the row's list index.
    EXPECT_EQ(c.reverseFlags[i], (vqd::PresetEntry(0, static_cast<int>(i)).flags & 0x40) != 0 ? 1 : 0) << i;
  }
  EXPECT_EQ(c.protocol2, vqd::kProtocolExtDev);
  EXPECT_EQ(c.lineMode2, 0xC7);
  EXPECT_EQ(c.address2, 2u);
  EXPECT_EQ(c.transferMode, 1);  // the port-2 line mode was decoded last
}

TEST(ConfigStore, FieldsReadBeforeAnEarlyEndKeepTheirValues) {
  ConfigFileFields f = StoreConfiguration(MakeConfiguration(DeviceKind::kIec));
  std::vector<size_t> ends;
  const Bytes bytes = EncodeConfigFile(f, &ends);
  // The file ends after field 11 (the ASDU type).
  const Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(ends[10]));
  Configuration before;
  before.cotSize = 1;
  ConfigurationLoad load;
  const Configuration c = Opened(cut, before, &load);
  EXPECT_TRUE(c.legacyDevice);
  EXPECT_EQ(c.protocol1, 1);
  EXPECT_EQ(c.asduAddressSize, 2);
  EXPECT_EQ(c.ioaSize, 3);
  EXPECT_EQ(c.asduType, 34);
  EXPECT_EQ(c.cotSize, 1);           // not reached
  EXPECT_EQ(c.address1, 0x23u);      // the low byte only
  EXPECT_TRUE(load.asduTypeRead);
  EXPECT_FALSE(load.iecRead);
}

TEST(ConfigStore, TheExtraTmdRowStaysOutOfTheFile) {
  Configuration c = MakeConfiguration(DeviceKind::kExtended);
  // A year register of two bytes gets the extra row in front of it.
  const int ty = FindListRow(c.registers, "Время (ty)");
  c.registers.list[static_cast<size_t>(ty)].columns[kColSize] = "2";
  c.registers.templates[static_cast<size_t>(ty)].size = "2";
  const std::string tyAddress = c.registers.templates[static_cast<size_t>(ty)].address;
  ASSERT_TRUE(InsertTmdRow(c.registers, true, false));
  const Configuration shown = c;

  const ConfigFileFields f = StoreConfiguration(c);
  EXPECT_EQ(c.registers.templates, shown.registers.templates);  // the configuration itself keeps it
  ASSERT_EQ(f.rows.size(), c.registers.templates.size() - 1);
  for (const ConfigFileRow& r : f.rows) EXPECT_NE(r.name, "Время (tmd)");
  EXPECT_EQ(f.rows[static_cast<size_t>(ty)].name, "Время (ty)");
  // Back at its own address, written with six digits as the removal writes it.
  EXPECT_EQ(tyAddress, "0x0027");
  EXPECT_EQ(f.rows[static_cast<size_t>(ty)].address, "0x000027");
  EXPECT_EQ(f.groupCodes.size(), f.rows.size());
}

TEST(ConfigStore, AMappedModelsFileLeavesItsHiddenRowsOut) {
  const Configuration original = MakeConfiguration(DeviceKind::kMapped);
  const ConfigFileFields f = StoreConfiguration(original);
  EXPECT_EQ(f.deviceCode, 0x9B75u);
  ASSERT_EQ(f.rows.size(), original.registers.templates.size() - 20);
  EXPECT_EQ(f.groupCodes.size(), f.rows.size());
  EXPECT_EQ(f.scaleRecords.size(), 4u * 10);
  EXPECT_EQ(f.setpoints.size(), 2u * 10);
  // The records kept are those of template rows 0..3, 8..10, 26, 27, 29.
  const int kept[] = {0, 1, 2, 3, 8, 9, 10, 26, 27, 29};
  for (size_t i = 0; i < std::size(kept); ++i) {
    const size_t k = static_cast<size_t>(kept[i]);
    EXPECT_EQ(f.scaleRecords[4 * i + 1], original.scaleRecords[4 * k + 1]) << k;
    EXPECT_EQ(f.setpoints[2 * i], original.setpoints[2 * k]) << k;
  }

  const Configuration opened = Opened(EncodeConfigFile(f));
  EXPECT_TRUE(opened.mappedModel);
  EXPECT_EQ(opened.model, 4111);
  EXPECT_EQ(opened.registers.list.size(), original.registers.list.size());
  ASSERT_EQ(opened.registers.templates.size(), original.registers.templates.size());
  const std::vector<RegisterRow>& table = DefaultRegisterTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const size_t at = static_cast<size_t>(MappedHiddenTemplateRows()[i]);
    EXPECT_EQ(opened.registers.templates[at], table[i]) << at;
    EXPECT_EQ(opened.registers.hiddenFlags[at], 0) << at;
    EXPECT_EQ(Bytes(opened.scaleRecords.begin() + static_cast<long>(4 * at),
                    opened.scaleRecords.begin() + static_cast<long>(4 * at + 4)),
              (Bytes{0x01, 0x00, 0x00, 0x00}))
        << at;
    EXPECT_EQ(opened.reverseFlags[at], 0) << at;
    EXPECT_EQ(opened.setpoints[2 * at], 500) << at;
    EXPECT_EQ(opened.setpoints[2 * at + 1], 5500) << at;
  }
  for (int k : kept) {
    EXPECT_EQ(opened.scaleRecords[4 * static_cast<size_t>(k) + 1], original.scaleRecords[4 * static_cast<size_t>(k) + 1]);
  }
}

TEST(ConfigStore, GroupCodesAndNames) {
  Configuration c = MakeConfiguration(DeviceKind::kIec);
  std::vector<ListRow>& list = c.registers.list;
  list[0].columns[kColGroup] = "1";
  list[1].columns[kColGroup] = "";
  list[2].columns[kColGroup] = "16";
  ConfigFileFields f = StoreConfiguration(c);
  EXPECT_EQ(f.groupCodes[0], 21);
  EXPECT_EQ(f.groupCodes[1], 20);
  EXPECT_EQ(f.groupCodes[2], 36);
  EXPECT_EQ(f.groupCodes.back(), 20);  // a tuning row

  // A code below 20 shows as a byte; a stored "Q'a" is shown as "Qfa" but
  // kept in the templates, so the next file keeps it too.
  f.groupCodes[1] = 5;
  const int qa = FindListRow(c.registers, "(Qfa)");
  ASSERT_GE(qa, 0);
  f.rows[static_cast<size_t>(qa)].name = "Реактивная мощность фазы A (Q'a)";
  const Configuration opened = Opened(EncodeConfigFile(f));
  EXPECT_EQ(opened.registers.list[0].columns[kColGroup], "1");
  EXPECT_EQ(opened.registers.list[1].columns[kColGroup], "241");
  EXPECT_EQ(opened.registers.list[2].columns[kColGroup], "16");
  EXPECT_EQ(opened.registers.list[3].columns[kColGroup], "");
  EXPECT_EQ(opened.registers.list[static_cast<size_t>(qa)].name(), "Реактивная мощность фазы A (Qfa)");
  EXPECT_TRUE(opened.registers.list[static_cast<size_t>(qa)].fourWireOnly);
  EXPECT_EQ(opened.registers.templates[static_cast<size_t>(qa)].name, "Реактивная мощность фазы A (Q'a)");
  EXPECT_EQ(StoreConfiguration(opened).rows[static_cast<size_t>(qa)].name, "Реактивная мощность фазы A (Q'a)");
}

// The writer writes one record and setpoint pair per row, as the reader
// takes them, whatever length the arrays have: arrays of another length
// would shift the ratio block and everything after it.
TEST(ConfigStore, RecordsAndSetpointsFollowTheRowsWhateverTheArrays) {
  Configuration c = MakeConfiguration(DeviceKind::kExtended);
  const size_t records = test::RecordCount(c);
  Configuration longer = c;
  longer.scaleRecords.resize(4 * records + 4 * 5, 0xEE);
  longer.setpoints.resize(2 * records + 10, 0xEEEE);
  Configuration opened = Opened(Saved(longer));
  EXPECT_EQ(opened.scaleRecords, c.scaleRecords);
  EXPECT_EQ(opened.setpoints, c.setpoints);
  EXPECT_EQ(opened.ratioBlock, c.ratioBlock);
  EXPECT_EQ(opened.address2, c.address2);

  // Short arrays (the 120 zero bytes of a fresh dialog, no setpoints, no
  // ratios) give zero records, the default setpoints and ratio 1.
  Configuration shorter = c;
  shorter.scaleRecords.assign(8, 0);
  shorter.setpoints.clear();
  shorter.ratioBlock.clear();
  opened = Opened(Saved(shorter));
  EXPECT_EQ(opened.scaleRecords, Bytes(4 * records, 0));
  ASSERT_EQ(opened.setpoints.size(), 2 * records);
  EXPECT_EQ(opened.setpoints[0], 500);
  EXPECT_EQ(opened.setpoints[1], 5500);
  EXPECT_EQ(opened.ratioBlock, vqd::DefaultRatioBlock());
  EXPECT_EQ(opened.address2, c.address2);
}

// The flag byte is the hidden flag's low byte; a row that only a higher
// byte hides stays hidden when the configuration is written again, so the
// file opens again.
TEST(ConfigStore, ARowHiddenByAHigherByteStaysHidden) {
  ConfigFileFields f = StoreConfiguration(MakeConfiguration(DeviceKind::kIec));
  f.rows.back().hidden = 0x100;
  f.rows[f.rows.size() - 2].hidden = 2;
  const Configuration opened = Opened(EncodeConfigFile(f));
  EXPECT_EQ(opened.registers.hiddenFlags.back(), 1);
  EXPECT_EQ(opened.registers.hiddenFlags[f.rows.size() - 2], 2);
  const ConfigFileFields again = StoreConfiguration(opened);
  EXPECT_EQ(again.rows.back().hidden, 1u);
  EXPECT_EQ(DecodeConfigFile(EncodeConfigFile(again)).error, ConfigFileError::kNone);
}

}  // namespace
}  // namespace mirtal
