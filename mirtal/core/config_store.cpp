#include "mirtal/core/config_store.h"

#include <algorithm>
#include <array>

#include "common/core/format.h"
#include "common/core/nominal_preset.h"
#include "common/core/ratio_block.h"
#include "common/core/scale_record.h"
#include "common/core/text.h"
#include "mirtal/core/line_combos.h"
#include "mirtal/core/register_ops.h"

namespace mirtal {

namespace {

constexpr double kNominalCode = 5000;
constexpr double kFrequencyFactor = 10;
constexpr size_t kMappedTableRows = 30;

// Setpoint pairs that a configuration without its own gets.
constexpr uint16_t kDefaultSetpointLow = 500;
constexpr uint16_t kDefaultSetpointHigh = 5500;
constexpr uint16_t kDefaultFrequencySetpointLow = 49500;
constexpr uint16_t kDefaultFrequencySetpointHigh = 50500;
// The scale record that a mapped model's left-out rows get back.
constexpr std::array<uint8_t, 4> kMappedRowRecord = {0x01, 0x00, 0x00, 0x00};

// The three runs of rows that a mapped model's file leaves out: 4 rows at
// 4, then 15 at 7 of what remains, then 1 at 9 (template rows 4..7, 11..25
// and 28 of the full table). Runs past the end are cut short.
constexpr std::array<std::pair<size_t, size_t>, 3> kMappedRemovals = {{{4, 4}, {7, 15}, {9, 1}}};

template <class T>
void RemoveMappedRows(std::vector<T>& items) {
  for (const auto& [at, count] : kMappedRemovals) {
    if (at >= items.size()) break;
    const size_t n = std::min(count, items.size() - at);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at), items.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
}

// Inserts value at index, growing the array with filler when it is shorter
// (as the platform's arrays grow on an insertion past their end).
template <class T>
void InsertGrowing(std::vector<T>& items, size_t index, const T& value, const T& filler) {
  if (items.size() < index) items.resize(index, filler);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), value);
}

// The names of the file rows that carry a scale record and a setpoint pair.
std::vector<std::string> RecordRowNames(const std::vector<ConfigFileRow>& rows) {
  std::vector<std::string> names;
  for (const ConfigFileRow& r : rows) {
    const std::string shown = DisplayRegisterName(r.name);
    if (r.hidden == 0 && !IsTimeRow(shown)) names.push_back(shown);
  }
  return names;
}

// Record i of the flat table of the eight presets (40 records each), as an
// index past one preset's end reaches into the next one.
uint8_t PresetFlagsFlat(size_t i) {
  if (i >= static_cast<size_t>(vqd::kNominalPresetCount * vqd::kNominalPresetEntries)) return 0;
  const int index = static_cast<int>(i);
  return vqd::PresetEntry(index / vqd::kNominalPresetEntries, index % vqd::kNominalPresetEntries).flags;
}

vqd::ProtocolCode ProtocolFromLineMode(uint8_t mode, int& transferMode) {
  LineCombos combos = TemplateLineCombos();
  const LineModeDecoding d = DecodePortMode(mode, combos);
  transferMode = d.transferMode;
  return d.protocol;
}

}  // namespace

std::string FileCoefficientText(std::string_view name, std::string_view templateText, bool mappedModel) {
  if (IsTimeRow(name) || (!mappedModel && IsPfDpfRow(name))) return "1.0000";
  double v = vqd::ParseLeadingDouble(templateText) / kNominalCode;
  if (IsFrequencyRow(name)) v /= kFrequencyFactor;
  if (!HasScaling(name)) v *= kNominalCode;
  return vqd::FormatFixed(v, 4);
}

std::string ShownCoefficientText(std::string_view storedName, std::string_view fileText) {
  if (IsTimeRow(storedName) || IsPfDpfRow(storedName)) return {};
  double v = vqd::ParseLeadingDouble(fileText) * kNominalCode;
  if (IsFrequencyRow(storedName)) v *= kFrequencyFactor;
  if (!HasScaling(storedName)) return vqd::FormatFixed(v / kNominalCode, 3);
  return vqd::FormatFixed(v, 0);
}

// ---- writing -------------------------------------------------------------------

std::pair<uint16_t, uint16_t> DefaultSetpointPair(std::string_view name) {
  if (IsFrequencyRow(name)) return {kDefaultFrequencySetpointLow, kDefaultFrequencySetpointHigh};
  return {kDefaultSetpointLow, kDefaultSetpointHigh};
}

ConfigFileFields StoreConfiguration(const Configuration& c) {
  ConfigFileFields f;
  RegisterModel regs = c.registers;
  RemoveTmdRow(regs, c.extendedProtocol, c.mappedModel);

  std::vector<RegisterRow> templates = regs.templates;
  std::vector<uint8_t> hidden = regs.hiddenFlags;
  hidden.resize(templates.size(), 0);
  if (c.mappedModel) {
    RemoveMappedRows(templates);
    RemoveMappedRows(hidden);
  }

  f.deviceCode = c.mappedModel ? DeviceIdFromModel(static_cast<unsigned>(c.model)) : static_cast<uint32_t>(c.model);
  for (size_t i = 0; i < templates.size(); ++i) {
    const RegisterRow& t = templates[i];
    f.rows.push_back({t.name, t.address, t.size, hidden[i], FileCoefficientText(t.name, t.coefficient, c.mappedModel)});
  }
  f.addressLow = static_cast<uint8_t>(c.address1 & 0xFF);
  f.lineMode1 = c.lineMode1;
  f.cellSize = c.cellSize;
  f.wiring = c.wiring;
  if (c.legacyDevice) {
    f.lastField = kBasicLastField;
    return f;
  }

  f.protocol1 = c.protocol1;
  f.asduAddressSize = c.asduAddressSize;
  f.ioaSize = c.ioaSize;
  f.asduType = c.asduType;
  f.cotSize = c.cotSize;
  f.addressHigh = static_cast<uint8_t>((c.address1 >> 8) & 0xFF);
  f.iecOptions = c.iecOptions;
  f.returnAsdu = c.returnAsdu ? 1 : 0;
  // One code per file row: the shown rows' groups, then no group for the
  // tuning rows, which have no list row.
  for (size_t i = 0; i < f.rows.size(); ++i) {
    f.groupCodes.push_back(i < regs.list.size() ? GroupCodeOfText(regs.list[i].columns[kColGroup]) : kNoGroup);
  }
  if (!c.extendedProtocol) {
    f.lastField = kIecLastField;
    return f;
  }

  f.nominalPresetIndex = c.nominalPresetIndex;
  std::vector<uint8_t> records = c.scaleRecords;
  std::vector<uint16_t> setpoints = c.setpoints;
  if (c.mappedModel) {
    // Records and pairs in template order: drop those of the left-out rows.
    records.resize(vqd::kScaleRecordSize * kMappedTableRows, 0);
    setpoints.resize(2 * kMappedTableRows, 0);
    std::vector<std::array<uint8_t, 4>> perRecord;
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    for (size_t k = 0; k < kMappedTableRows; ++k) {
      perRecord.push_back({records[4 * k], records[4 * k + 1], records[4 * k + 2], records[4 * k + 3]});
      pairs.emplace_back(setpoints[2 * k], setpoints[2 * k + 1]);
    }
    RemoveMappedRows(perRecord);
    RemoveMappedRows(pairs);
    records.clear();
    setpoints.clear();
    for (const auto& r : perRecord) records.insert(records.end(), r.begin(), r.end());
    for (const auto& [lo, hi] : pairs) {
      setpoints.push_back(lo);
      setpoints.push_back(hi);
    }
  }
  const std::vector<std::string> recordRows = RecordRowNames(f.rows);
  records.resize(vqd::kScaleRecordSize * recordRows.size(), 0);
  const size_t givenPairs = setpoints.size() / 2;
  setpoints.resize(2 * std::min(givenPairs, recordRows.size()));
  for (size_t k = givenPairs; k < recordRows.size(); ++k) {
    const auto [lo, hi] = DefaultSetpointPair(recordRows[k]);
    setpoints.push_back(lo);
    setpoints.push_back(hi);
  }
  f.scaleRecords = std::move(records);
  f.setpoints = std::move(setpoints);
  f.ratioBlock = c.ratioBlock.size() >= vqd::kRatioBlockSize
                     ? std::vector<uint8_t>(c.ratioBlock.begin(), c.ratioBlock.begin() + vqd::kRatioBlockSize)
                     : vqd::BuildRatioBlock(vqd::ParseRatioBlock(c.ratioBlock));
  f.address2 = static_cast<uint16_t>(c.address2);
  f.lineMode2 = c.lineMode2;
  f.protocol2 = c.protocol2;
  if (!c.ethernet) {
    f.lastField = kExtendedLastField;
    return f;
  }

  f.ipAddress = c.ipAddress;
  f.ipMask = c.ipMask;
  f.ipGateway = c.ipGateway;
  f.cyclic = c.cyclic ? 1 : 0;
  f.cyclicPeriod = static_cast<uint16_t>(c.cyclicPeriod);
  f.tcpPort = static_cast<uint16_t>(c.tcpPort);
  f.lastField = kEthernetLastField;
  return f;
}

// ---- reading -------------------------------------------------------------------

namespace {

void ReadRegisterRows(const ConfigFileFields& f, bool mapped, RegisterModel& regs) {
  regs = {};
  for (const ConfigFileRow& row : f.rows) {
    const std::string coefficient = ShownCoefficientText(row.name, row.coefficient);
    // The templates keep the name as stored; the list shows it rewritten.
    regs.templates.push_back({row.name, row.address, row.size, coefficient});
    // The flag's low byte; a row hidden by a higher byte alone stays hidden
    // when the configuration is written again.
    const auto flag = static_cast<uint8_t>(row.hidden & 0xFF);
    regs.hiddenFlags.push_back(row.hidden != 0 && flag == 0 ? 1 : flag);
    if (row.hidden != 0) continue;
    ListRow item;
    item.columns[kColName] = DisplayRegisterName(row.name);
    item.columns[kColAddress] = row.address;
    item.columns[kColSize] = row.size;
    item.columns[kColCoefficient] = coefficient;
    item.fourWireOnly = IsFourWireOnlyQuantity(item.name());
    item.selected = true;
    regs.list.push_back(std::move(item));
  }
  if (!mapped) return;
  // The 20 rows the file leaves out go back into the templates only.
  const std::vector<RegisterRow>& table = DefaultRegisterTable();
  const auto& at = MappedHiddenTemplateRows();
  for (size_t k = 0; k < table.size() && k < at.size(); ++k) {
    const size_t index = static_cast<size_t>(at[k]);
    InsertGrowing(regs.templates, index, table[k], RegisterRow{});
    InsertGrowing(regs.hiddenFlags, index, uint8_t{0}, uint8_t{0});
  }
}

void ReadGroupCodes(const std::vector<uint8_t>& codes, std::vector<ListRow>& list) {
  for (size_t i = 0; i < codes.size() && i < list.size(); ++i) {
    const uint8_t group = static_cast<uint8_t>(codes[i] - kNoGroup);
    if (group != 0) list[i].columns[kColGroup] = vqd::Format("%d", group);
  }
}

// The extended block of the file.
void ReadExtended(const ConfigFileFields& f, Configuration& c) {
  c.scaleRecords = f.scaleRecords;
  c.reverseFlags.clear();
  for (size_t p = 3; p < c.scaleRecords.size(); p += vqd::kScaleRecordSize) {
    c.reverseFlags.push_back((c.scaleRecords[p] & vqd::ScaleRecord::kReverseBit) != 0 ? 1 : 0);
  }
  c.ratioBlock = f.ratioBlock;
  c.setpoints = f.setpoints;
  if (c.mappedModel) {
    for (int index : MappedHiddenTemplateRows()) {
      const size_t k = static_cast<size_t>(index);
      const size_t p = vqd::kScaleRecordSize * k;
      if (c.scaleRecords.size() < p) c.scaleRecords.resize(p, 0);
      c.scaleRecords.insert(c.scaleRecords.begin() + static_cast<std::ptrdiff_t>(p), kMappedRowRecord.begin(),
                            kMappedRowRecord.end());
      InsertGrowing(c.reverseFlags, k, uint8_t{0}, uint8_t{0});
      if (c.setpoints.size() < 2 * k) c.setpoints.resize(2 * k, 0);
      c.setpoints.insert(c.setpoints.begin() + static_cast<std::ptrdiff_t>(2 * k),
                         {kDefaultSetpointLow, kDefaultSetpointHigh});
    }
  }
  c.address2 = f.address2;
  c.lineMode2 = f.lineMode2;
  ProtocolFromLineMode(f.lineMode2, c.transferMode);
  c.protocol2 = f.protocol2;
}

// A file that ends before its extended block is complete: the scaling and
// port 2 as a device without the extended protocol has them.
void DefaultExtended(Configuration& c) {
  c.reverseFlags.clear();
  c.setpoints.clear();
  size_t records = 0;
  const std::vector<ListRow>& list = c.registers.list;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& name = list[i].name();
    if (IsTimeRow(name)) continue;
    c.reverseFlags.push_back((PresetFlagsFlat(i) & vqd::ScaleRecord::kReverseBit) != 0 ? 1 : 0);
    const auto [lo, hi] = DefaultSetpointPair(name);
    c.setpoints.push_back(lo);
    c.setpoints.push_back(hi);
    ++records;
  }
  c.scaleRecords.assign(vqd::kScaleRecordSize * records, 0);
  c.ratioBlock = vqd::DefaultRatioBlock();
  c.lineMode2 = vqd::kPort2DefaultLineMode;
  ProtocolFromLineMode(c.lineMode2, c.transferMode);
  c.protocol2 = vqd::kProtocolExtDev;
  c.address2 = kDefaultAddress2;
  c.extendedProtocol = false;
}

}  // namespace

ConfigurationLoad LoadConfiguration(const ConfigFileFields& f, Configuration& c) {
  ConfigurationLoad load;
  const int last = f.lastField;

  c.mappedModel = f.deviceCode <= 0xFFFF && IsKnownDeviceId(static_cast<uint16_t>(f.deviceCode));
  c.model = c.mappedModel ? ModelFromDeviceId(static_cast<uint16_t>(f.deviceCode)) : static_cast<int>(f.deviceCode);
  ReadRegisterRows(f, c.mappedModel, c.registers);

  c.address1 = f.addressLow;
  c.lineMode1 = f.lineMode1;
  c.protocol1 = ProtocolFromLineMode(f.lineMode1, c.transferMode);
  c.cellSize = f.cellSize;
  c.wiring = f.wiring;

  // The IEC block; the fields read before an early end keep their values.
  if (last >= 8) c.protocol1 = f.protocol1;
  if (last >= 9) c.asduAddressSize = f.asduAddressSize;
  if (last >= 10) c.ioaSize = f.ioaSize;
  if (last >= 11) {
    c.asduType = f.asduType;
    load.asduTypeRead = true;
  }
  if (last >= 12) c.cotSize = f.cotSize;
  if (last >= 14) c.iecOptions = f.iecOptions;
  if (last >= 15) c.returnAsdu = f.returnAsdu != 0;
  ReadGroupCodes(f.groupCodes, c.registers.list);
  if (last >= kIecLastField) {
    c.legacyDevice = false;
    c.address1 += static_cast<uint32_t>(f.addressHigh) * 256;
    load.iecRead = true;
  } else {
    // An older device: MODBUS addressing and the device-time rows in the list.
    c.legacyDevice = true;
    RestoreTemplateRows(c.registers);
  }

  if (last >= 17) c.nominalPresetIndex = f.nominalPresetIndex;
  if (last < kExtendedLastField) {
    DefaultExtended(c);
    return load;
  }
  ReadExtended(f, c);
  c.extendedProtocol = true;
  c.ethernet = false;
  load.extendedRead = true;

  // The Ethernet block: what was read stays, but only a block that reaches
  // the cyclic period is taken.
  if (last >= kMarkerField) {
    const uint32_t ips[] = {f.ipAddress, f.ipMask, f.ipGateway};
    uint32_t* const targets[] = {&c.ipAddress, &c.ipMask, &c.ipGateway};
    load.ipFieldsRead = std::clamp(last - kMarkerField, 0, 3);
    for (int i = 0; i < load.ipFieldsRead; ++i) *targets[i] = ips[i];
    if (last >= 28) c.cyclic = (f.cyclic & 1) != 0;
    if (last >= 29) c.cyclicPeriod = f.cyclicPeriod;
  }
  if (last >= 29) {
    c.tcpPort = last >= kEthernetLastField ? f.tcpPort : kDefaultTcpPort;
    c.ethernet = true;
    load.ethernetRead = true;
  } else {
    load.ipControlsOff = true;
  }
  return load;
}

}  // namespace mirtal
