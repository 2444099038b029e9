// The monitor's reader of configuration files: files the configurator saves
// for every kind of transducer, a small file built field by field and cut at
// every length, the parts a file may lack, the month-and-day row, the line
// texts, the nominal pair and the caption.
#include "quenor/core/config_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/core/archive.h"
#include "common/core/text.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/config_store.h"
#include "mirtal/core/register_ops.h"
#include "tests/mirtal/core/config_fixture.h"
#include "tests/support/device_node.h"
#include "tests/support/fifo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;
using mirtal::test::DeviceKind;

// Items of the protocol combo.
constexpr uint8_t kAscii = 0, kRtu = 1, kTcp = 2, kIec101 = 3, kIec104 = 4;

// The first bytes of a file, in a buffer of their own so that a read past
// them is caught.
Bytes Cut(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)); }

// The number of fields that the first `length` bytes hold in full, the
// monitor reading no further than field 25; ends[k - 1] is the offset after
// field k.
int FieldsWithin(const std::vector<size_t>& ends, size_t length) {
  int fields = 0;
  while (fields < 25 && static_cast<size_t>(fields) < ends.size() && ends[static_cast<size_t>(fields)] <= length) {
    ++fields;
  }
  return fields;
}

// A file read on top of a configuration; the result's error must be kNone.
MonitorConfig Read(const Bytes& bytes, MonitorConfig config = {}, int* lastField = nullptr) {
  const ConfigReadResult r = ReadMonitorConfig(bytes, "test.dat", config);
  EXPECT_EQ(r.error, ConfigReadError::kNone);
  if (lastField) *lastField = r.lastField;
  return config;
}

// ---- a small file built field by field ---------------------------------------------

// Three shown rows (the year row with size 2, so the monitor puts the
// month-and-day row back in front of it) and a hidden row after them, with
// every part; ends[k - 1] is the offset after field k.
struct HandFile {
  Bytes bytes;
  std::vector<size_t> ends;
};

HandFile SmallFile() {
  vqd::ArchiveWriter w;
  HandFile f;
  auto end = [&] { f.ends.push_back(w.Size()); };
  auto text = [&](const std::string& utf8) { w.String(vqd::Utf8ToCp1251(utf8)); };
  w.Dword(400);
  end();
  w.Byte(4);
  end();
  const struct {
    const char* name;
    const char* address;
    const char* size;
    uint32_t hidden;
    const char* coefficient;
  } rows[] = {
      {"Действующее значение напряжения фазы A (Ua)", "0x000010", "2", 0, "1.0000"},
      {"Реактивная мощность фазы A (Q'a) и Q'b", "0x000011", "2", 0, "2.0000"},
      {"Время (ty)", "0x000012", "2", 0, "1.0000"},
      {"Режим (4-х или 3-х проводная сеть)", "0x000040", "1", 1, "5000.0000"},
  };
  for (const auto& r : rows) {
    text(r.name);
    text(r.address);
    text(r.size);
    w.Dword(r.hidden);
    text(r.coefficient);
  }
  end();
  for (uint8_t b : {0x23, 0xC7, 2, 16}) {  // fields 4..7
    w.Byte(b);
    end();
  }
  for (uint8_t b : {1, 2, 3, 34, 2, 0x01, 5, 1}) {  // fields 8..15
    w.Byte(b);
    end();
  }
  for (uint8_t code : {21, 20, 22}) w.Byte(code);  // field 16: the shown rows,
  for (int i = 0; i < 9; ++i) w.Byte(20);          // then the tuning rows
  end();
  w.Byte(4);  // 380 V, 5 A
  end();
  w.Bytes(Bytes(2 * 4, 0x11));  // Ua and Qfa (the time rows have none)
  end();
  w.Bytes(Bytes(18, 0x01));
  end();
  for (uint16_t s : {500, 5500, 500, 5500}) w.Word(s);
  end();
  w.Word(2);
  end();
  w.Byte(0xC7);
  end();
  w.Byte(0);  // MODBUS TCP/IP
  end();
  text("IPconf:");
  end();
  for (uint32_t ip : {0xC0A80001u, 0xFFFFFF00u, 0xC0A800FEu}) {
    w.Dword(ip);
    end();
  }
  for (uint16_t v : {1, 1000, 502}) {
    w.Word(v);
    end();
  }
  f.bytes = w.Data();
  return f;
}

TEST(ConfigReader, TakesEveryFieldItNeedsFromAWholeFile) {
  const HandFile f = SmallFile();
  int lastField = 0;
  const MonitorConfig c = Read(f.bytes, {}, &lastField);
  EXPECT_EQ(lastField, 25);
  EXPECT_EQ(c.configFileName, "test.dat");
  const RowTable rows = {
      {"Действующее значение напряжения фазы A (Ua)", "0x000010", "2"},
      {"Реактивная мощность фазы A (Qfa) и Q'b", "0x000011", "2"},  // only the first "Q'"
      {"Время (tmd)", "0x000012", "2"},
      {"Время (ty)", "0x000013", "2"},
  };
  EXPECT_EQ(c.rows, rows);
  EXPECT_EQ(c.divisors, (DivisorList{"1.0000", "2.0000", "1.0000", "5000.0000"}));
  EXPECT_EQ(c.groupCodes, (GroupCodes{21, 20, 20, 22}));
  EXPECT_EQ(c.startRegister, 0x10u);
  EXPECT_EQ(c.deviceAddress, 0x0123);
  EXPECT_EQ(c.highAddressByte, 1);
  EXPECT_EQ(c.baud, "19200");
  EXPECT_EQ(c.parity, "ЧЕТ");
  EXPECT_EQ(c.dataBits, "8");
  EXPECT_EQ(c.stopBits, "1");
  EXPECT_EQ(c.wiring, kWiringFourWire);
  EXPECT_EQ(c.deviceProtocol, 1);
  EXPECT_EQ(c.iec, (IecFieldSizes{2, 3, 2, 34}));
  EXPECT_EQ(c.nominalVoltage, 380);
  EXPECT_EQ(c.nominalCurrent, 5);
  EXPECT_EQ(c.scale, ScaleFactorsFor(380, 5));
  EXPECT_EQ(c.protocol, kTcp);  // the Ethernet port's protocol wins over port 1's
  EXPECT_EQ(c.ipAddress, 0xC0A80001u);
  EXPECT_EQ(c.present[kQUa], 1);
  EXPECT_EQ(c.present[kQQfa], 1);
  EXPECT_EQ(c.present[kQIa], 0);
  EXPECT_EQ(c.present[41], 1);
}

// Every length of the file: up to the end of field 7 it is refused and the
// configuration stays; from there on it is taken as far as it goes, with a
// group code for every row.
TEST(ConfigReader, AFileCutAnywhere) {
  const HandFile f = SmallFile();
  MonitorConfig before = Read(SmallFile().bytes);
  before.configFileName = "before.dat";
  for (size_t length = 0; length <= f.bytes.size(); ++length) {
    SCOPED_TRACE(length);
    MonitorConfig c = before;
    const ConfigReadResult r = ReadMonitorConfig(Cut(f.bytes, length), "cut.dat", c);
    if (length < f.ends[6]) {
      EXPECT_NE(r.error, ConfigReadError::kNone);
      EXPECT_EQ(r.lastField, 0);
      EXPECT_EQ(c, before);
      continue;
    }
    const int field = FieldsWithin(f.ends, length);
    ASSERT_EQ(r.error, ConfigReadError::kNone);
    EXPECT_EQ(r.lastField, field);
    EXPECT_EQ(c.configFileName, "cut.dat");
    ASSERT_EQ(c.groupCodes.size(), c.rows.size());
    EXPECT_EQ(c.rows.size(), field >= 17 ? 4u : 3u);
    EXPECT_EQ(c.deviceAddress, field >= 13 ? 0x0123 : 0x23);
    EXPECT_EQ(c.deviceProtocol, field >= 8 ? 1 : 0);
    // The shown rows' codes are all there once the tuning rows' start.
    const bool codesRead = length >= f.ends[14] + 3;
    EXPECT_EQ(c.groupCodes[0], codesRead || length > f.ends[14] ? 21 : 20);
    EXPECT_EQ(c.groupCodes.back(), codesRead ? 22 : 20);
    // Settings the cut file does not reach stay as they were.
    const std::optional<uint8_t> protocol = field >= 25 ? kTcp : codesRead ? std::optional<uint8_t>(kIec101) : before.protocol;
    EXPECT_EQ(c.protocol, protocol);
    EXPECT_EQ(c.nominalVoltage, field >= 17 ? 380 : before.nominalVoltage);
    EXPECT_EQ(c.ipAddress, field >= 25 ? 0xC0A80001u : before.ipAddress);
  }
}

TEST(ConfigReader, RefusesTextsLongerThanTheFile) {
  vqd::ArchiveWriter w;
  w.Dword(400);
  w.Byte(1);
  w.Byte(200);  // a name of 200 characters, 3 of them there
  w.Bytes(Bytes{'a', 'b', 'c'});
  MonitorConfig c;
  EXPECT_EQ(ReadMonitorConfig(w.Data(), "x.dat", c).error, ConfigReadError::kStringPastEnd);
  EXPECT_EQ(c, MonitorConfig{});
  EXPECT_EQ(ConfigReadErrorText(ConfigReadError::kStringPastEnd),
            "Длина текста в файле конфигурации больше самого файла");
  EXPECT_EQ(ConfigReadErrorText(ConfigReadError::kTruncated),
            "Файл конфигурации обрывается в описании регистров или настроек порта");
}

// A file of a device without the IEC block read after one that had it:
// the groups, protocol, IEC sizes, nominal pair and IP address of the
// earlier file do not stay.
TEST(ConfigReader, AShorterFileKeepsTheUsersSettingsButNoGroupCodesOfTheEarlierFile) {
  const HandFile f = SmallFile();
  MonitorConfig previous = Read(f.bytes);
  ASSERT_EQ(previous.groupCodes[0], 21);
  // What the user set in the pop-ups, the protocol combo and the address
  // control after the earlier file.
  previous.iec = IecFieldSizes{2, 3, 1, 2};
  previous.nominalVoltage = 380;
  previous.nominalCurrent = 1;
  previous.scale = ScaleFactorsFor(380, 1);
  previous.ipAddress = 0x0A000005;
  previous.protocol = 2;  // MODBUS TCP
  const Bytes legacy = Cut(f.bytes, f.ends[6]);
  const MonitorConfig c = Read(legacy, previous);
  // The file's own part is the file's alone.
  MonitorConfig fresh = Read(legacy);
  EXPECT_EQ(c.rows, fresh.rows);
  EXPECT_EQ(c.divisors, fresh.divisors);
  EXPECT_EQ(c.groupCodes, (GroupCodes{20, 20, 20}));
  EXPECT_EQ(c.deviceAddress, fresh.deviceAddress);
  // What the file does not reach stays as the user left it.
  EXPECT_EQ(c.protocol, previous.protocol);
  EXPECT_EQ(c.iec, previous.iec);
  EXPECT_EQ(c.nominalVoltage, 380);
  EXPECT_EQ(c.nominalCurrent, 1);
  EXPECT_EQ(c.scale, previous.scale);
  EXPECT_EQ(c.ipAddress, 0x0A000005u);
  CarryUserSettings(previous, fresh);
  EXPECT_EQ(c, fresh);
}

// A file of the given rows (name, hidden flag, coefficient) and fields 4
// to 7 of a 3-wire network; count, when given, is written as the row count
// in place of the number of rows.
using FileRow = std::tuple<std::string, uint32_t, std::string>;
Bytes RowsFile(const std::vector<FileRow>& rows, std::optional<uint8_t> count = std::nullopt) {
  vqd::ArchiveWriter w;
  w.Dword(0);
  w.Byte(count.value_or(static_cast<uint8_t>(rows.size())));
  for (const auto& [name, hidden, coefficient] : rows) {
    w.String(name);
    w.String("0x0001");
    w.String("2");
    w.Dword(hidden);
    w.String(coefficient);
  }
  for (uint8_t b : {1, 0x15, 2, 32}) w.Byte(b);
  return w.Data();
}

TEST(ConfigReader, HiddenRowsComeLastWithTheirDivisors) {
  const MonitorConfig c =
      Read(RowsFile({{"B (Ub)", 0, "d1"}, {"D (Ia)", 0, "d2"}, {"A (Ua)", 1, "h1"}, {"C (Uc)", 7, "h2"}}));
  ASSERT_EQ(c.rows.size(), 2u);
  EXPECT_EQ(c.rows[0].name, "B (Ub)");
  EXPECT_EQ(c.divisors, (DivisorList{"d1", "d2", "h1", "h2"}));
  // 3-wire: the phase voltages are absent, the currents stay.
  EXPECT_EQ(c.present[kQUb], 0);
  EXPECT_EQ(c.present[kQIa], 1);
  EXPECT_EQ(c.baud, "9600");
}

// Files that no configurator writes, junk among them, are refused as a
// whole, and the configuration loaded before stays.
TEST(ConfigReader, RefusesFilesWhoseRowsCannotBeRight) {
  const FileRow shown{"Ток фазы A (Ia)", 0, "1.0000"}, hidden{"Режим", 1, "1.0000"};
  // Random bytes whose row count byte says 133 rows.
  Bytes junk(100000);
  uint32_t x = 12345;
  for (uint8_t& b : junk) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  junk[4] = 133;
  const struct {
    const char* what;
    Bytes bytes;
    ConfigReadError error;
    const char* text;
  } cases[] = {
      {"51 rows", RowsFile(std::vector<FileRow>(51, shown)), ConfigReadError::kTooManyRows,
       "В файле конфигурации больше 50 регистров"},
      {"a count of 133, random bytes", junk, ConfigReadError::kTooManyRows, nullptr},
      {"a hidden row first", RowsFile({hidden, shown, shown}), ConfigReadError::kHiddenRowNotLast,
       "Скрытые регистры в файле конфигурации стоят не в конце таблицы"},
      {"a hidden row between", RowsFile({shown, hidden, shown, hidden}), ConfigReadError::kHiddenRowNotLast, nullptr},
      {"no rows", RowsFile({}), ConfigReadError::kNoRows, "В файле конфигурации нет ни одного регистра для опроса"},
      {"hidden rows only", RowsFile(std::vector<FileRow>(9, hidden)), ConfigReadError::kNoRows, nullptr},
      {"4 KB of zeros", Bytes(4096, 0), ConfigReadError::kNoRows, nullptr},
  };
  MonitorConfig before = Read(SmallFile().bytes);
  before.configFileName = "before.dat";
  for (const auto& k : cases) {
    MonitorConfig c = before;
    const ConfigReadResult r = ReadMonitorConfig(k.bytes, "junk.dat", c);
    EXPECT_EQ(r.error, k.error) << k.what;
    EXPECT_EQ(r.lastField, 0) << k.what;
    EXPECT_EQ(c, before) << k.what;
    if (k.text) {
      EXPECT_EQ(ConfigReadErrorText(k.error), k.text);
    }
  }
  // The most rows a register table has.
  EXPECT_EQ(Read(RowsFile(std::vector<FileRow>(50, shown))).rows.size(), 50u);
}

TEST(ConfigReader, AWideNameIsTakenInUtf8) {
  vqd::ArchiveWriter w;
  w.Dword(0);
  w.Byte(1);
  const std::u16string wide = u"Ток фазы A (Ia)";
  w.Bytes(Bytes{0xFF, 0xFE, 0xFF, static_cast<uint8_t>(wide.size())});
  for (char16_t ch : wide) w.Word(ch);
  w.String("0x0004");
  w.String("2");
  w.Dword(0);
  w.String("1.0000");
  for (uint8_t b : {1, 0x15, 2, 16}) w.Byte(b);
  EXPECT_EQ(Read(w.Data()).rows.at(0).name, "Ток фазы A (Ia)");
}

// ---- files the configurator saves ------------------------------------------------

struct Expected {
  int lastField;
  uint16_t address;
  std::optional<uint8_t> protocol;
  uint8_t deviceProtocol;
  IecFieldSizes iec;
  double voltage, current;
  uint32_t ip;
};

Expected ExpectedOf(DeviceKind kind) {
  const IecFieldSizes fileSizes{2, 3, 2, 34};
  switch (kind) {
    case DeviceKind::kLegacy: return {7, 17, std::nullopt, 0, IecFieldSizes{}, 100, 5, 0xFFFFFFFF};
    case DeviceKind::kIec: return {16, 0x0123, kIec101, 1, fileSizes, 100, 5, 0xFFFFFFFF};
    case DeviceKind::kEthernet: return {25, 0x0123, kIec104, 0, fileSizes, 380, 2.5, 0xC0A80001};
    default: return {23, 0x0123, kRtu, 0, fileSizes, 380, 2.5, 0xFFFFFFFF};
  }
}

TEST(ConfigReader, ReadsWhatTheConfiguratorSavesForEveryDevice) {
  vqd::test::TempDir dir;
  for (DeviceKind kind : mirtal::test::AllDeviceKinds()) {
    SCOPED_TRACE(mirtal::test::KindName(kind));
    const mirtal::Configuration original = mirtal::test::MakeConfiguration(kind);
    const mirtal::ConfigFileFields written = mirtal::StoreConfiguration(original);
    const std::string path = dir.Path() + "/" + mirtal::test::KindName(kind) + ".dat";
    vqd::test::PutFileBytes(path, mirtal::EncodeConfigFile(written));

    MonitorConfig c;
    std::string error;
    ASSERT_TRUE(LoadMonitorConfig(path, c, error)) << error;
    EXPECT_EQ(c.configFileName, std::string(mirtal::test::KindName(kind)) + ".dat");

    // The rows the configurator's list shows, with their addresses and
    // sizes; the divisors of every written row, the shown ones first.
    RowTable rows;
    for (const mirtal::ListRow& r : original.registers.list) {
      rows.push_back({r.name(), r.columns[mirtal::kColAddress], r.columns[mirtal::kColSize]});
    }
    EXPECT_EQ(c.rows, rows);
    DivisorList divisors, hidden;
    for (const mirtal::ConfigFileRow& r : written.rows) (r.hidden ? hidden : divisors).push_back(r.coefficient);
    divisors.insert(divisors.end(), hidden.begin(), hidden.end());
    EXPECT_EQ(c.divisors, divisors);
    EXPECT_EQ(hidden.size(), mirtal::kTuningRowCount);
    EXPECT_EQ(c.startRegister, RowAddress(rows.front()));

    const Expected e = ExpectedOf(kind);
    GroupCodes groups(rows.size(), kGroupNone);
    if (kind != DeviceKind::kLegacy) groups[0] = 21, groups[1] = 22, groups[2] = 23;
    EXPECT_EQ(c.groupCodes, groups);
    EXPECT_EQ(c.deviceAddress, e.address);
    EXPECT_EQ(c.protocol, e.protocol);
    EXPECT_EQ(c.deviceProtocol, e.deviceProtocol);
    EXPECT_EQ(c.iec, e.iec);
    EXPECT_EQ(c.nominalVoltage, e.voltage);
    EXPECT_EQ(c.nominalCurrent, e.current);
    EXPECT_EQ(c.ipAddress, e.ip);
    EXPECT_EQ(c.wiring, original.wiring);
    if (kind == DeviceKind::kLegacy) {
      EXPECT_EQ(c.baud + "," + c.parity + "," + c.dataBits + "," + c.stopBits, "9600,НЕТ,7,2");
    } else {
      EXPECT_EQ(c.baud + "," + c.parity + "," + c.dataBits + "," + c.stopBits, "19200,ЧЕТ,8,1");
    }
    PresentFlags present = AllPresent();
    PreparePresentFlags(rows, original.wiring, present);
    EXPECT_EQ(c.present, present);

    // Cut after each field and one byte into the next.
    std::vector<size_t> ends;
    const Bytes bytes = mirtal::EncodeConfigFile(written, &ends);
    MonitorConfig whole;
    EXPECT_EQ(ReadMonitorConfig(bytes, "whole.dat", whole).lastField, e.lastField);
    for (size_t field = 1; field <= ends.size(); ++field) {
      for (size_t length : {ends[field - 1], ends[field - 1] + 1}) {
        if (length > bytes.size()) continue;
        SCOPED_TRACE(testing::Message() << "cut at " << length << ", after field " << field);
        MonitorConfig cut = c;
        const ConfigReadResult r = ReadMonitorConfig(Cut(bytes, length), "cut.dat", cut);
        if (length < ends[6]) {
          EXPECT_NE(r.error, ConfigReadError::kNone);
          EXPECT_EQ(cut, c);
        } else {
          EXPECT_EQ(r.error, ConfigReadError::kNone);
          EXPECT_EQ(r.lastField, FieldsWithin(ends, length));
          EXPECT_EQ(cut.groupCodes.size(), cut.rows.size());
          EXPECT_EQ(cut.rows, rows);
        }
      }
    }
  }
}

// The configurator leaves the month-and-day row out of its files; the
// monitor puts it back where the configurator's list has it.
TEST(ConfigReader, PutsTheMonthAndDayRowBackWhereTheConfiguratorHasIt) {
  mirtal::Configuration config = mirtal::test::MakeConfiguration(DeviceKind::kExtended);
  mirtal::RegisterModel& regs = config.registers;
  for (mirtal::RegisterRow& t : regs.templates) {
    if (vqd::Contains(t.name, "(ty)")) t.size = "2";
  }
  for (mirtal::ListRow& r : regs.list) {
    if (vqd::Contains(r.name(), "(ty)")) r.columns[mirtal::kColSize] = "2";
  }
  ASSERT_TRUE(mirtal::InsertTmdRow(regs, true, false));
  const Bytes bytes = mirtal::EncodeConfigFile(mirtal::StoreConfiguration(config));
  int lastField = 0;
  const MonitorConfig c = Read(bytes, {}, &lastField);
  EXPECT_EQ(lastField, 23);
  ASSERT_EQ(c.rows.size(), regs.list.size());
  for (size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(c.rows[i].name, regs.list[i].name());
    EXPECT_EQ(RowAddress(c.rows[i]), RowAddress({"", regs.list[i].columns[mirtal::kColAddress], ""})) << i;
  }
  EXPECT_EQ(c.groupCodes.size(), c.rows.size());
  EXPECT_EQ(c.divisors.size(), c.rows.size() - 1 + mirtal::kTuningRowCount);
}

// ---- the pieces ---------------------------------------------------------------------

TEST(MonthDayRow, OnlyInFrontOfAYearRowOfSizeTwo) {
  auto config = [](RowTable rows) {
    MonitorConfig c;
    c.rows = std::move(rows);
    c.groupCodes.assign(c.rows.size(), 25);
    return c;
  };
  MonitorConfig c = config({{"P (P)", "0x0009", "2"}, {"Время (ty)", "0x000A", "2"}, {"X (Ia)", "0x0B", "2"}});
  ASSERT_TRUE(AddMonthDayRow(c));
  EXPECT_EQ(c.rows, (RowTable{{"P (P)", "0x0009", "2"},
                              {"Время (tmd)", "0x000A", "2"},
                              {"Время (ty)", "0x00000B", "2"},
                              {"X (Ia)", "0x0B", "2"}}));
  EXPECT_EQ(c.groupCodes, (GroupCodes{25, 20, 25, 25}));
  EXPECT_FALSE(AddMonthDayRow(c));  // it is there now

  MonitorConfig three = config({{"Время (ty)", "0x000A", "3"}});
  EXPECT_FALSE(AddMonthDayRow(three));
  MonitorConfig none = config({{"P (P)", "0x0009", "2"}});
  EXPECT_FALSE(AddMonthDayRow(none));
  // A row without its group code gets none; the new row's code still lands
  // at its index.
  MonitorConfig short_ = config({{"P (P)", "0x0009", "2"}, {"Q (Q)", "0x0009", "2"}, {"Время (ty)", "0x0A", " 2"}});
  short_.groupCodes.clear();
  ASSERT_TRUE(AddMonthDayRow(short_));
  EXPECT_EQ(short_.groupCodes, (GroupCodes{20, 20, 20}));
}

TEST(LineTexts, OfTheLineModeByte) {
  const struct {
    uint8_t mode;
    const char* texts;
  } cases[] = {
      {0x15, "9600,НЕТ,7,2"}, {0xC7, "19200,ЧЕТ,8,1"}, {0x7A, "64000,НЕЧЕТ,7,2"}, {0x32, "1200,НЕТ,7,2"},
      {0x80, ",НЕТ,8,1"},     {0x01, ",НЕТ,7,1"},      {0x0B, ",НЕТ,7,1"},        {0xFF, ",НЕЧЕТ,8,2"},
  };
  for (const auto& k : cases) {
    MonitorConfig c;
    SetLineTexts(k.mode, c);
    EXPECT_EQ(c.baud + "," + c.parity + "," + c.dataBits + "," + c.stopBits, k.texts) << int(k.mode);
  }
}

TEST(NominalPair, OfThePresetIndex) {
  double u = 1, i = 1;
  ASSERT_TRUE(NominalPairOfPreset(5, u, i));
  EXPECT_EQ(u, 380);
  EXPECT_EQ(i, 2.5);
  ASSERT_TRUE(NominalPairOfPreset(3, u, i));
  EXPECT_EQ(u, 100);
  EXPECT_EQ(i, 0.5);
  EXPECT_FALSE(NominalPairOfPreset(9, u, i));
  EXPECT_EQ(u, 100);

  // An unknown index keeps the pair and still computes the factors from it.
  HandFile f = SmallFile();
  f.bytes[f.ends[15]] = 9;
  const MonitorConfig c = Read(f.bytes);
  EXPECT_EQ(c.nominalVoltage, 100);
  EXPECT_EQ(c.nominalCurrent, 5);
  EXPECT_EQ(c.scale, ScaleFactorsFor(100, 5));
  EXPECT_NE(c.scale, DefaultScaleFactors());
}

TEST(ConfigReader, ProtocolChoiceOfBothPorts) {
  const HandFile f = SmallFile();
  const size_t port1 = f.ends[6];    // field 8
  const size_t port2 = f.ends[21];   // field 23
  const struct {
    uint8_t port1, port2;
    bool ethernet;
    std::optional<uint8_t> choice;
  } cases[] = {
      {0, 4, false, kRtu},   {1, 4, false, kIec101},  {255, 4, false, kAscii}, {4, 0, false, std::nullopt},
      {0, 0, true, kTcp},    {1, 255, true, kTcp},    {0, 1, true, kIec104},   {255, 4, true, kAscii},
      {4, 4, true, std::nullopt},
  };
  for (const auto& k : cases) {
    Bytes bytes = Cut(f.bytes, k.ethernet ? f.bytes.size() : f.ends[22]);
    bytes[port1] = k.port1;
    bytes[port2] = k.port2;
    EXPECT_EQ(Read(bytes).protocol, k.choice) << int(k.port1) << " " << int(k.port2) << " " << k.ethernet;
  }
}

TEST(ConfigReader, AFileThatCannotBeOpened) {
  vqd::test::TempDir dir;
  MonitorConfig c = Read(SmallFile().bytes);
  const MonitorConfig before = c;
  std::string error;
  EXPECT_FALSE(LoadMonitorConfig(dir.Path() + "/missing.dat", c, error));
  EXPECT_EQ(error, "Не могу создать файл ");
  EXPECT_EQ(c, before);

  // A folder, a FIFO (whose opening must not wait for a writer) and a
  // device node of the test's own are no files: the message names them.
  const vqd::test::Fifo fifo(dir.Path() + "/pipe.dat");
  ASSERT_TRUE(fifo.Made());
  const vqd::test::DeviceNode node(dir.Path() + "/zero.dat");
  std::vector<std::string> paths = {dir.Path(), fifo.Path()};
  if (node.Made()) paths.push_back(node.Path());
  for (const std::string& path : paths) {
    EXPECT_FALSE(LoadMonitorConfig(path, c, error)) << path;
    EXPECT_EQ(error, "Не могу прочитать файл " + path + ": это не обычный файл") << path;
  }
  EXPECT_FALSE(fifo.Unblocked());
  EXPECT_EQ(c, before);

  const HandFile f = SmallFile();
  vqd::test::PutFileBytes(dir.Path() + "/cut.dat", Cut(f.bytes, f.ends[5]));
  EXPECT_FALSE(LoadMonitorConfig(dir.Path() + "/cut.dat", c, error));
  EXPECT_EQ(error, ConfigReadErrorText(ConfigReadError::kTruncated));
  EXPECT_EQ(c, before);
  EXPECT_STREQ(kConfigFileErrorCaption, "Ой");
  if (!node.Made()) GTEST_SKIP() << "the device node's case: " << node.WhyNot();
}

// A whole file with junk after it: taken up to the 1 MiB that is read,
// refused beyond (not read from its first MiB).
TEST(ConfigReader, AFileLongerThanAnyConfigurationIsRefused) {
  vqd::test::TempDir dir;
  Bytes bytes = SmallFile().bytes;
  bytes.resize(kMaxMonitorConfigBytes, 0x5A);
  vqd::test::PutFileBytes(dir.Path() + "/full.dat", bytes);
  bytes.push_back(0x5A);
  vqd::test::PutFileBytes(dir.Path() + "/long.dat", bytes);
  MonitorConfig c;
  std::string error;
  ASSERT_TRUE(LoadMonitorConfig(dir.Path() + "/full.dat", c, error)) << error;
  const MonitorConfig before = c;
  EXPECT_FALSE(LoadMonitorConfig(dir.Path() + "/long.dat", c, error));
  EXPECT_EQ(error, "Файл конфигурации длиннее 1 МБ");
  EXPECT_EQ(c, before);
  EXPECT_EQ(c.configFileName, "full.dat");
}

TEST(Caption, TakesTheFileName) {
  EXPECT_EQ(CaptionWithConfigFile("Quenor", "a.dat"), "Quenor (a.dat)");
  EXPECT_EQ(CaptionWithConfigFile("Quenor (old.dat)", "new.dat"), "Quenor (new.dat)");
  EXPECT_EQ(CaptionWithConfigFile("(old.dat)", "new.dat"), "(old.dat) (new.dat)");
  EXPECT_EQ(CaptionWithConfigFile("Монитор(old.dat)", "н.dat"), "Монито (н.dat)");
  EXPECT_EQ(CaptionWithConfigFile("Quenor (a.dat)", ""), "Quenor ()");
}

}  // namespace
}  // namespace quenor
