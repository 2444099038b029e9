// The configuration file's layout: the fields byte by byte, decoding what
// encoding wrote for every extent, where a cut file stops, and the files
// that are refused as a whole.
#include "mirtal/core/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/core/archive.h"
#include "common/core/text.h"
#include "mirtal/core/config_store.h"
#include "tests/mirtal/core/config_fixture.h"

namespace mirtal {
namespace {

using Bytes = std::vector<uint8_t>;
using test::DeviceKind;

// A file of two rows (one shown, one tuning row) with every part.
ConfigFileFields SmallFile() {
  ConfigFileFields f;
  f.deviceCode = 0x00001F47;  // 8007
  f.rows = {{"Частота (f)", "0x001A", "2", 0, "1.0000"}, {"Режим", "0xFF00", "1", 1, "1.0000"}};
  f.addressLow = 0x23;
  f.lineMode1 = 0xC7;
  f.cellSize = 2;
  f.wiring = 16;
  f.protocol1 = 1;
  f.asduAddressSize = 2;
  f.ioaSize = 3;
  f.asduType = 34;
  f.cotSize = 2;
  f.addressHigh = 0x01;
  f.iecOptions = 5;
  f.returnAsdu = 1;
  f.groupCodes = {21, 20, 20, 20, 20, 20, 20, 20, 20, 20};  // one shown row, nine tuning rows
  f.nominalPresetIndex = 3;
  f.scaleRecords = {0x00, 0x19, 0x9A, 0x0A};
  f.ratioBlock = vqd::BuildRatioBlock({1, 2, 3, 100000, 5, 6});
  f.setpoints = {49500, 50500};
  f.address2 = 0x0203;
  f.lineMode2 = 0xC7;
  f.protocol2 = 1;
  f.ipAddress = 0xC0A80001;
  f.ipMask = 0xFFFFFF00;
  f.ipGateway = 0x0A000001;
  f.cyclic = 1;
  f.cyclicPeriod = 250;
  f.tcpPort = 2404;
  f.lastField = kEthernetLastField;
  return f;
}

Bytes Cp(const std::string& utf8) {
  const std::string s = vqd::Utf8ToCp1251(utf8);
  Bytes b = {static_cast<uint8_t>(s.size())};
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

TEST(ConfigFile, FieldsByteByByte) {
  Bytes expected = {0x47, 0x1F, 0x00, 0x00, 0x02};
  for (const ConfigFileRow& r : SmallFile().rows) {
    for (const std::string* s : {&r.name, &r.address, &r.size}) {
      const Bytes t = Cp(*s);
      expected.insert(expected.end(), t.begin(), t.end());
    }
    expected.insert(expected.end(), {static_cast<uint8_t>(r.hidden), 0, 0, 0});
    const Bytes t = Cp(r.coefficient);
    expected.insert(expected.end(), t.begin(), t.end());
  }
  expected.insert(expected.end(), {0x23, 0xC7, 0x02, 0x10});                          // 4..7
  expected.insert(expected.end(), {0x01, 0x02, 0x03, 0x22, 0x02, 0x01, 0x05, 0x01});  // 8..15
  expected.insert(expected.end(), {21, 20, 20, 20, 20, 20, 20, 20, 20, 20});          // 16
  expected.insert(expected.end(), {0x03, 0x00, 0x19, 0x9A, 0x0A});                    // 17, 18
  const Bytes ratios = vqd::BuildRatioBlock({1, 2, 3, 100000, 5, 6});
  expected.insert(expected.end(), ratios.begin(), ratios.end());                       // 19
  expected.insert(expected.end(), {0x5C, 0xC1, 0x44, 0xC5, 0x03, 0x02, 0xC7, 0x01});  // 20..23
  expected.insert(expected.end(), {0x07, 'I', 'P', 'c', 'o', 'n', 'f', ':'});         // 24
  expected.insert(expected.end(), {0x01, 0x00, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF,    // 25, 26
                                   0x01, 0x00, 0x00, 0x0A,                            // 27
                                   0x01, 0x00, 0xFA, 0x00, 0x64, 0x09});              // 28..30
  EXPECT_EQ(EncodeConfigFile(SmallFile()), expected);
  // The ratio 100000 as 01 86 A0.
  EXPECT_EQ(Bytes(ratios.begin() + 9, ratios.begin() + 12), (Bytes{0x01, 0x86, 0xA0}));
}

// The fields as a file of the given extent holds them: those of later
// parts are not in it.
ConfigFileFields Extent(ConfigFileFields f, int extent) {
  f.lastField = extent;
  if (extent < kIecLastField) {
    f.protocol1 = f.asduAddressSize = f.ioaSize = f.asduType = f.cotSize = 0;
    f.addressHigh = f.iecOptions = f.returnAsdu = 0;
    f.groupCodes.clear();
  }
  if (extent < kExtendedLastField) {
    f.nominalPresetIndex = 0;
    f.scaleRecords.clear();
    f.ratioBlock.clear();
    f.setpoints.clear();
    f.address2 = 0;
    f.lineMode2 = f.protocol2 = 0;
  }
  if (extent < kEthernetLastField) {
    f.ipAddress = f.ipMask = f.ipGateway = 0;
    f.cyclic = f.cyclicPeriod = f.tcpPort = 0;
  }
  return f;
}

TEST(ConfigFile, EachExtentDecodesToWhatWasWritten) {
  for (int extent : {kBasicLastField, kIecLastField, kExtendedLastField, kEthernetLastField}) {
    SCOPED_TRACE(extent);
    const ConfigFileFields f = Extent(SmallFile(), extent);
    const ConfigFileDecoding d = DecodeConfigFile(EncodeConfigFile(f));
    ASSERT_EQ(d.error, ConfigFileError::kNone);
    EXPECT_EQ(d.fields, f);
  }
  // Every kind of device, as the configurator stores it.
  for (DeviceKind kind : test::AllDeviceKinds()) {
    SCOPED_TRACE(test::KindName(kind));
    const ConfigFileFields f = StoreConfiguration(test::MakeConfiguration(kind));
    const ConfigFileDecoding d = DecodeConfigFile(EncodeConfigFile(f));
    ASSERT_EQ(d.error, ConfigFileError::kNone);
    EXPECT_EQ(d.fields, f);
  }
}

// The last field that a file cut after `size` bytes holds in full.
int LastFieldWithin(const std::vector<size_t>& ends, size_t size) {
  int last = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    if (ends[i] <= size) last = static_cast<int>(i) + 1;
  }
  return last;
}

TEST(ConfigFile, ACutFileStopsAtItsLastWholeField) {
  for (DeviceKind kind : {DeviceKind::kEthernet, DeviceKind::kMapped, DeviceKind::kEnergy}) {
    SCOPED_TRACE(test::KindName(kind));
    ConfigFileFields full = StoreConfiguration(test::MakeConfiguration(kind));
    full.lastField = kEthernetLastField;
    std::vector<size_t> ends;
    const Bytes bytes = EncodeConfigFile(full, &ends);
    ASSERT_EQ(ends.size(), 30u);
    ASSERT_EQ(ends.back(), bytes.size());
    for (size_t size = 0; size < bytes.size(); ++size) {
      SCOPED_TRACE(size);
      const ConfigFileDecoding d = DecodeConfigFile(std::span<const uint8_t>(bytes.data(), size));
      const int last = LastFieldWithin(ends, size);
      if (last < kBasicLastField) {
        EXPECT_TRUE(d.error == ConfigFileError::kTruncated || d.error == ConfigFileError::kStringPastEnd);
        continue;
      }
      ASSERT_EQ(d.error, ConfigFileError::kNone);
      EXPECT_EQ(d.fields.lastField, last);
      EXPECT_EQ(d.fields.rows, full.rows);
      // A field cut in the middle is not half taken.
      if (last == 15) {
        EXPECT_LT(d.fields.groupCodes.size(), full.groupCodes.size());
      }
      if (last >= 18) {
        EXPECT_EQ(d.fields.scaleRecords, full.scaleRecords);
      }
    }
  }
}

// A file of the given rows (name, hidden flag) and nothing after them.
Bytes RowsFile(uint32_t deviceCode, const std::vector<std::pair<std::string, uint32_t>>& rows) {
  vqd::ArchiveWriter w;
  w.Dword(deviceCode);
  w.Byte(static_cast<uint8_t>(rows.size()));
  for (const auto& [name, hidden] : rows) {
    w.String(vqd::Utf8ToCp1251(name));
    w.String("0x0000");
    w.String("2");
    w.Dword(hidden);
    w.String("1.0000");
  }
  for (uint8_t b : {1, 0x15, 2, 16}) w.Byte(b);
  return w.Data();
}

std::vector<std::pair<std::string, uint32_t>> Rows(size_t shown, size_t hidden) {
  std::vector<std::pair<std::string, uint32_t>> rows;
  for (size_t i = 0; i < shown; ++i) rows.emplace_back("Ток фазы A (Ia)", 0);
  for (size_t i = 0; i < hidden; ++i) rows.emplace_back("Режим", 1);
  return rows;
}

TEST(ConfigFile, FilesWhoseCountsCannotBeRightAreRefused) {
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, Rows(41, 9))).error, ConfigFileError::kNone);
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, Rows(42, 9))).error, ConfigFileError::kTooManyRows);
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, Rows(0, 255))).error, ConfigFileError::kTooManyRows);

  auto hiddenFirst = Rows(3, 2);
  std::rotate(hiddenFirst.begin(), hiddenFirst.begin() + 3, hiddenFirst.end());
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, hiddenFirst)).error, ConfigFileError::kHiddenRowNotLast);

  // No row for the list: nothing at all, only hidden rows, a file of zeros.
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, Rows(0, 0))).error, ConfigFileError::kNoShownRows);
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, Rows(0, 9))).error, ConfigFileError::kNoShownRows);
  EXPECT_EQ(DecodeConfigFile(Bytes(4096, 0)).error, ConfigFileError::kNoShownRows);
  EXPECT_EQ(DecodeConfigFile(RowsFile(3001, Rows(1, 0))).error, ConfigFileError::kNone);

  // A mapped model (device ID 0x9B75) puts 20 rows back in from row 4 on.
  EXPECT_EQ(DecodeConfigFile(RowsFile(0x9B75, Rows(8, 0))).error, ConfigFileError::kTooFewMappedRows);
  EXPECT_EQ(DecodeConfigFile(RowsFile(0x9B75, Rows(4, 9))).error, ConfigFileError::kNone);
  // The same number as a model number of its own is no mapped model.
  EXPECT_EQ(DecodeConfigFile(RowsFile(0x19B75, Rows(2, 0))).error, ConfigFileError::kNone);

  // A name whose length reaches past the end of the file.
  Bytes longName = RowsFile(3001, Rows(1, 0));
  longName[5] = 200;
  EXPECT_EQ(DecodeConfigFile(longName).error, ConfigFileError::kStringPastEnd);
  EXPECT_FALSE(ConfigFileErrorText(ConfigFileError::kStringPastEnd).empty());
}

// SmallFile with other rows, up to lastField, with one group code per shown
// row and a scale record and setpoint pair per record row.
ConfigFileFields WithRows(std::vector<ConfigFileRow> rows, int lastField) {
  ConfigFileFields f = SmallFile();
  f.rows = std::move(rows);
  f.groupCodes.assign(ShownRowCount(f.rows) + kTuningGroupCodes, 20);
  f.scaleRecords.assign(4 * RecordRowCount(f.rows), 0);
  f.setpoints.assign(2 * RecordRowCount(f.rows), 500);
  f.lastField = lastField;
  return f;
}

// The "Время (tmd)" row is the dialog's own for a device with the extended
// protocol: the configuration derives it from the year row and never writes
// it. A file whose only shown row it is would be written again without a
// row for the list, so the reader refuses it; every file it accepts opens
// again once saved, with the same shown rows but that one.
TEST(ConfigFile, AFileIsAcceptedOnlyWhenItsConfigurationKeepsARowForTheList) {
  const ConfigFileRow tmd = {"Время (tmd)", "0x0028", "2", 0, "1.0000"};
  const ConfigFileRow f = {"Частота (f)", "0x001A", "2", 0, "1.0000"};
  const ConfigFileRow tuning = {"Режим", "0xFF00", "1", 1, "1.0000"};
  // The file the fuzz target found: one row whose name ends in "Время (tmd)"
  // (the UTF-8 bytes taken as Windows-1251), a file that reaches the
  // extended part.
  const Bytes found = {0x75, 0x9b, 0x00, 0x30, 0x01, 0x32, 0x00, 0x00, 0x00, 0xfa, 0x06, 0x31, 0x2e, 0x30,
                       0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                       0x03, 0x23, 0x03, 0x03, 0x03, 0x03, 0xd0, 0x92, 0xd1, 0x80, 0xd0, 0xb5, 0xd0, 0xbc,
                       0xd1, 0x8f, 0x20, 0x28, 0x74, 0x6d, 0x64, 0x29, 0x03, 0x03, 0x03, 0x03, 0x03, 0x00};
  Bytes foundPadded = found;
  foundPadded.resize(120, 0);
  struct Case {
    const char* what;
    Bytes file;
    ConfigFileError error;
    size_t shownAfterSaving;
  };
  const Case cases[] = {
      {"the fuzz finding", foundPadded, ConfigFileError::kNoShownRows, 0},
      {"extended, only the tmd row", EncodeConfigFile(WithRows({tmd, tuning}, kExtendedLastField)),
       ConfigFileError::kNoShownRows, 0},
      {"Ethernet, only the tmd row", EncodeConfigFile(WithRows({tmd}, kEthernetLastField)),
       ConfigFileError::kNoShownRows, 0},
      {"extended, the tmd row and another", EncodeConfigFile(WithRows({f, tmd, tuning}, kExtendedLastField)),
       ConfigFileError::kNone, 1},
      {"extended, two tmd rows", EncodeConfigFile(WithRows({tmd, tmd}, kExtendedLastField)), ConfigFileError::kNone, 1},
      // Without the extended protocol the row is an ordinary one and stays.
      {"IEC, only the tmd row", EncodeConfigFile(WithRows({tmd, tuning}, kIecLastField)), ConfigFileError::kNone, 1},
      {"cut inside the extended part", EncodeConfigFile(WithRows({tmd}, kExtendedLastField - 1)),
       ConfigFileError::kNone, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ConfigFileDecoding d = DecodeConfigFile(c.file);
    EXPECT_EQ(d.error, c.error);
    if (d.error != ConfigFileError::kNone) {
      EXPECT_EQ(d.fields, ConfigFileFields{});
      continue;
    }
    Configuration config;
    LoadConfiguration(d.fields, config);
    const ConfigFileDecoding again = DecodeConfigFile(EncodeConfigFile(StoreConfiguration(config)));
    ASSERT_EQ(again.error, ConfigFileError::kNone);
    EXPECT_EQ(ShownRowCount(again.fields.rows), c.shownAfterSaving);
  }
}

TEST(ConfigFile, LongAndWideTextsInTheRows) {
  // A name of 300 characters takes the long length form; a wide name is
  // taken as Windows-1251.
  const std::string longName(300, 'N');
  vqd::ArchiveWriter w;
  w.Dword(3001);
  w.Byte(2);
  w.String(longName);
  w.String("0x0000");
  w.String("2");
  w.Dword(0);
  w.String("1.0000");
  for (uint8_t b : {0xFF, 0xFE, 0xFF, 0x05}) w.Byte(b);  // wide name "Uф (f"
  for (char16_t c : std::u16string(u"Uф (f")) w.Word(c);
  w.String("0x0001");
  w.String("2");
  w.Dword(0);
  w.String("1.0000");
  for (uint8_t b : {1, 0x15, 2, 16}) w.Byte(b);
  const ConfigFileDecoding d = DecodeConfigFile(w.Data());
  ASSERT_EQ(d.error, ConfigFileError::kNone);
  ASSERT_EQ(d.fields.rows.size(), 2u);
  EXPECT_EQ(d.fields.rows[0].name, longName);
  EXPECT_EQ(d.fields.rows[1].name, "Uф (f");
  EXPECT_EQ(d.fields.lastField, kBasicLastField);
}

TEST(ConfigFile, RowCounts) {
  const std::vector<ConfigFileRow> rows = {{"Напряжение фазы A (Ua)", "", "", 0, ""},
                                           {"Время (tms)", "", "", 0, ""},
                                           {"Реактивная мощность фазы A (Q'a)", "", "", 0, ""},
                                           {"Режим", "", "", 1, ""}};
  EXPECT_EQ(ShownRowCount(rows), 3u);
  EXPECT_EQ(RecordRowCount(rows), 2u);
}

}  // namespace
}  // namespace mirtal
