/*
 * Reads a configuration file straight from its bytes into a fresh monitor configuration, which
 * replaces the caller's only once the basic part has been accepted. LoadMonitorConfig fetches the
 * bytes under a size limit and turns the outcome into a message; ReadMonitorConfig runs the block
 * readers. These share one read position, so they must run in file order and read even the values
 * they do not use. After the basic part a short file is no error: the block reader that meets the
 * end returns false, the later ones are not run, and lastField tells how far the file reached.
 */
#include "quenor/core/config_reader.h"

#include <filesystem>
#include <vector>

#include "common/core/archive.h"
#include "common/core/config_file_limits.h"
#include "common/core/file_io.h"
#include "common/core/format.h"
#include "common/core/protocol_code.h"
#include "common/core/ratio_block.h"
#include "common/core/scale_record.h"
#include "common/core/serial_port.h"
#include "common/core/text.h"
#include "quenor/core/poll_protocol.h"

namespace quenor {

namespace {

using vqd::ArchiveReader;

// Group codes after those of the shown rows: one per tuning row.
constexpr size_t kTuningGroupCodes = 9;
constexpr std::string_view kNetworkMarker = "IPconf:";

struct NominalPair {
  double voltage;
  double current;
};
// The position is the preset index: preset 6 gives 380 and 1.
constexpr NominalPair kNominalPairs[] = {{100, 5}, {100, 2.5}, {100, 1}, {100, 0.5},
                                         {380, 5}, {380, 2.5}, {380, 1}, {380, 0.5}};

// Reads a text of the file as UTF-8.
bool Text(ArchiveReader& in, std::string& utf8) {
  // Read into a separate string first, so a failed read leaves the target text untouched.
  std::string cp1251;
  if (!in.String(cp1251)) return false;
  utf8 = vqd::Cp1251ToUtf8(cp1251);
  return true;
}

// Moves the read position on by reading into a throwaway buffer, so running out of bytes is
// noticed as with the other reads.
bool Skip(ArchiveReader& in, size_t count) {
  std::vector<uint8_t> unused;
  return in.Bytes(count, unused);
}

// Meant for use right after a failed read: it looks only at the archive's error, and without one
// it would still answer kTruncated.
ConfigReadError Refusal(const ArchiveReader& in) {
  return in.Error() == vqd::ArchiveError::kLengthPastEnd ? ConfigReadError::kStringPastEnd
                                                          : ConfigReadError::kTruncated;
}

// "Q'a" is shown as "Qfa": the apostrophe of the first "Q'" becomes "f".
void MarkPrimedQ(std::string& name) {
  const size_t at = name.find("Q'");
  if (at != std::string::npos) name[at + 1] = 'f';
}

// Fields 1 to 7, refused as a whole where they end early or where their rows
// cannot be a register table: more than vqd::kMaxConfigFileRows rows, a shown
// row after a hidden one (the tuning rows are hidden and come last), no row to
// poll. Hidden rows coming last, the divisors in file order give each shown
// row the divisor of its index.
ConfigReadError ReadBasic(ArchiveReader& in, MonitorConfig& c) {
  uint32_t deviceCode = 0;
  uint8_t count = 0;
  if (!in.Dword(deviceCode) || !in.Byte(count)) return Refusal(in);
  // Checked before the loop, so a bad count is refused without reading a single row.
  if (count > vqd::kMaxConfigFileRows) return ConfigReadError::kTooManyRows;
  bool hiddenSeen = false;
  for (int i = 0; i < count; ++i) {
    MonitorRow row;
    uint32_t hidden = 0;
    std::string divisor;
    // The order of the calls is the order in the file, and the first failure stops the chain, so
    // Refusal sees the error of that very read.
    if (!Text(in, row.name) || !Text(in, row.address) || !Text(in, row.size) || !in.Dword(hidden) ||
        !Text(in, divisor)) {
      return Refusal(in);
    }
    // Stored before the hidden test, so hidden rows count too: 3 shown and 2 hidden rows give 5
    // divisors.
    c.divisors.push_back(std::move(divisor));
    if (hidden != 0) {
      hiddenSeen = true;
      continue;
    }
    // Otherwise the indexes would part: with file row 1 hidden, file row 2 would become shown row
    // 1 while its divisor stayed at index 2.
    if (hiddenSeen) return ConfigReadError::kHiddenRowNotLast;
    MarkPrimedQ(row.name);
    // Must come before the push, while an empty table still marks the first shown row.
    if (c.rows.empty()) c.startRegister = RowAddress(row);
    c.rows.push_back(std::move(row));
  }
  if (c.rows.empty()) return ConfigReadError::kNoRows;

  uint8_t addressLow = 0, lineMode = 0, cellSize = 0, wiring = 0;
  // cellSize is read only to reach the wiring byte behind it.
  if (!in.Byte(addressLow) || !in.Byte(lineMode) || !in.Byte(cellSize) || !in.Byte(wiring)) return Refusal(in);
  c.deviceAddress = addressLow;
  SetLineTexts(lineMode, c);
  c.wiring = wiring;
  return ConfigReadError::kNone;
}

// Fields 8 to 16; false where the file ends.
bool ReadIecBlock(ArchiveReader& in, MonitorConfig& c, int& lastField) {
  if (!in.Byte(c.deviceProtocol)) return false;
  lastField = 8;
  // The list follows the file's order, and lastField grows with each size read: a file ending
  // after ioaSize leaves it at 10.
  for (uint8_t* size : {&c.iec.commonAddressSize, &c.iec.ioaSize, &c.iec.fixedFrameSize, &c.iec.causeSize}) {
    if (!in.Byte(*size)) return false;
    ++lastField;
  }
  if (!in.Byte(c.highAddressByte)) return false;
  // Adds to the low byte stored by ReadBasic: low 5 and high 1 give 261.
  c.deviceAddress = static_cast<uint16_t>(c.deviceAddress + c.highAddressByte * 256);
  lastField = 13;
  uint8_t unused = 0;
  for (int field = 14; field <= 15; ++field) {
    if (!in.Byte(unused)) return false;
    lastField = field;
  }
  // The file holds one code for each shown row. If it ends here, the codes read so far are kept,
  // lastField stays 15 and no serial protocol is chosen.
  for (size_t i = 0; i < c.rows.size(); ++i) {
    uint8_t code = 0;
    if (!in.Byte(code)) return false;
    c.groupCodes.push_back(code);
  }
  // Any other code keeps the protocol carried over from the previous configuration.
  switch (c.deviceProtocol) {
    case vqd::kProtocolModbusRtu: c.protocol = kPollModbusRtu; break;
    case vqd::kProtocolIec: c.protocol = kPollIec101; break;
    case vqd::kProtocolModbusAscii: c.protocol = kPollModbusAscii; break;
    default: break;
  }
  if (!Skip(in, kTuningGroupCodes)) return false;
  lastField = 16;
  return true;
}

// Fields 17 to 23; false where the file ends. protocol2 receives field 23.
bool ReadExtendedBlock(ArchiveReader& in, MonitorConfig& c, int& lastField, uint8_t& protocol2) {
  uint8_t preset = 0;
  if (!in.Byte(preset)) return false;
  // An unknown preset leaves the carried nominal values in place, and the factors are then
  // computed from those.
  NominalPairOfPreset(preset, c.nominalVoltage, c.nominalCurrent);
  c.scale = ScaleFactorsFor(c.nominalVoltage, c.nominalCurrent);
  AddMonthDayRow(c);
  lastField = 17;

  size_t records = 0;
  // Time rows have no records in these fields: 12 rows with 2 time rows give 10 records, so the
  // block of 4 bytes per record takes 40 bytes.
  for (const MonitorRow& row : c.rows) records += IsTimeRowName(row.name) ? 0 : 1;
  // Fields 18 to 22 in file order; a wrong size here would misplace the reads of protocol2 and the
  // marker.
  const size_t skipped[] = {records * vqd::kScaleRecordSize, vqd::kRatioBlockSize, records * 4, 2, 1};
  for (size_t bytes : skipped) {
    if (!Skip(in, bytes)) return false;
    ++lastField;
  }
  if (!in.Byte(protocol2)) return false;
  lastField = 23;
  return true;
}

// Fields 24 and 25; false where the file ends or the marker is missing.
bool ReadEthernetBlock(ArchiveReader& in, MonitorConfig& c, int& lastField, uint8_t protocol2) {
  std::string marker;
  // The marker may stand anywhere in the text. Without it the address is not read and the serial
  // protocol stays chosen.
  if (!Text(in, marker) || !vqd::Contains(marker, kNetworkMarker)) return false;
  lastField = 24;
  if (!in.Dword(c.ipAddress)) return false;
  lastField = 25;
  // Overrides the serial choice of ReadIecBlock, and only once the IP address has been read.
  if (vqd::IsModbusProtocol(protocol2)) c.protocol = kPollModbusTcp;
  else if (protocol2 == vqd::kProtocolIec) c.protocol = kPollIec104;
  return true;
}

}  // namespace

std::string ConfigReadErrorText(ConfigReadError error, const std::string& path) {
  switch (error) {
    case ConfigReadError::kNone: return {};
    case ConfigReadError::kCannotOpen: return kCannotOpenConfigText;
    case ConfigReadError::kTruncated: return "Файл конфигурации обрывается в описании регистров или настроек порта";
    case ConfigReadError::kStringPastEnd: return "Длина текста в файле конфигурации больше самого файла";
    case ConfigReadError::kTooManyRows: return "В файле конфигурации больше 50 регистров";
    case ConfigReadError::kHiddenRowNotLast: return "Скрытые регистры в файле конфигурации стоят не в конце таблицы";
    case ConfigReadError::kNoRows: return "В файле конфигурации нет ни одного регистра для опроса";
    case ConfigReadError::kTooLong: return "Файл конфигурации длиннее 1 МБ";
    case ConfigReadError::kNotAFile: return kCannotReadConfigText + path + kNotAFileText;
  }
  return {};
}

void SetLineTexts(vqd::LineModeByte mode, MonitorConfig& config) {
  const vqd::LineMode line = vqd::DecodeLineMode(mode);
  config.baud = vqd::BaudTextFromCode(mode & 0x0F);
  config.parity = vqd::ParityWord(line.parity);
  config.dataBits = std::to_string(line.dataBits);
  config.stopBits = line.stopBits == vqd::StopBits::Two ? "2" : "1";
}

bool NominalPairOfPreset(int index, double& voltage, double& current) {
  // Refuses before writing, so the outputs keep their values for an index outside 0 to 7.
  if (index < 0 || index >= static_cast<int>(std::size(kNominalPairs))) return false;
  voltage = kNominalPairs[index].voltage;
  current = kNominalPairs[index].current;
  return true;
}

bool AddMonthDayRow(MonitorConfig& config) {
  RowTable& rows = config.rows;
  bool monthDaySeen = false;
  size_t year = 0;
  // Stops at the first year row, so only a month and day row standing before it prevents the
  // insertion.
  while (year < rows.size() && !vqd::Contains(rows[year].name, "ty")) {
    monthDaySeen = monthDaySeen || vqd::Contains(rows[year].name, "tmd");
    ++year;
  }
  // The end test comes first because rows[year] does not exist when no year row was found.
  if (year == rows.size() || monthDaySeen || RowSize(rows[year]) != 2) return false;

  // Takes the year's address before the next line moves it: a year at 0x000100 gives its place to
  // the new row and goes to 0x000101.
  MonitorRow monthDay{"Время (tmd)", rows[year].address, "2"};
  rows[year].address = vqd::Format("0x%.6X", RowAddress(rows[year]) + 1);
  rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(year), std::move(monthDay));
  // Every row before the new one keeps its code; a row without one has none.
  if (config.groupCodes.size() < year) config.groupCodes.resize(year, kGroupNone);
  // With the year at index 4 and only 2 codes, the list is first padded to 4 and then grows to 5,
  // the new code at index 4.
  config.groupCodes.insert(config.groupCodes.begin() + static_cast<std::ptrdiff_t>(year), kGroupNone);
  return true;
}

ConfigReadResult ReadMonitorConfig(std::span<const uint8_t> bytes, std::string_view fileName, MonitorConfig& config) {
  ConfigReadResult result;
  MonitorConfig loaded;
  // Done before any reading, so that values in the file replace the carried ones and the rest
  // survive a short file.
  CarryUserSettings(config, loaded);
  ArchiveReader in(bytes);
  result.error = ReadBasic(in, loaded);
  if (result.error != ConfigReadError::kNone) return result;
  loaded.configFileName = fileName;
  result.lastField = 7;
  uint8_t protocol2 = 0;
  if (ReadIecBlock(in, loaded, result.lastField) && ReadExtendedBlock(in, loaded, result.lastField, protocol2)) {
    ReadEthernetBlock(in, loaded, result.lastField, protocol2);
  }
  // Rows whose codes the file does not reach belong to no group.
  loaded.groupCodes.resize(loaded.rows.size(), kGroupNone);
  // Needs the final table, so it runs after the month and day row may have been added.
  PreparePresentFlags(loaded.rows, loaded.wiring, loaded.present);
  config = std::move(loaded);
  return result;
}

void CarryUserSettings(const MonitorConfig& from, MonitorConfig& to) {
  to.iec = from.iec;
  to.nominalVoltage = from.nominalVoltage;
  to.nominalCurrent = from.nominalCurrent;
  to.scale = from.scale;
  to.protocol = from.protocol;
  to.ipAddress = from.ipAddress;
}

bool LoadMonitorConfig(const std::string& path, MonitorConfig& config, std::string& error) {
  std::vector<uint8_t> bytes;
  const vqd::FileReadResult read = vqd::ReadFileBytes(path, kMaxMonitorConfigBytes, bytes);
  // Stands for a failed read that none of the branches below explains.
  ConfigReadError failure = ConfigReadError::kCannotOpen;
  if (read.notRegularFile) {
    failure = ConfigReadError::kNotAFile;
  } else if (read.ok && read.cut) {
    // A file over the limit is refused outright; its first part is not decoded.
    failure = ConfigReadError::kTooLong;
  } else if (read.ok) {
    const std::string fileName = std::filesystem::path(path).filename().string();
    failure = ReadMonitorConfig(bytes, fileName, config).error;
  }
  // After a success this clears the caller's text, since kNone has an empty message.
  error = ConfigReadErrorText(failure, path);
  return failure == ConfigReadError::kNone;
}

std::string CaptionWithConfigFile(std::string_view caption, std::string_view fileName) {
  std::string kept(caption);
  const size_t open = caption.find('(');
  // Drops an earlier file name with the character before its bracket, so names do not pile up:
  // "Monitor (a.cfg)" with "b.cfg" keeps 8 - 1 = 7 characters and gives "Monitor (b.cfg)". A
  // caption starting with "(" is kept whole.
  if (open != std::string_view::npos && open > 0) {
    // Characters, not bytes: the one before "(" may be any letter.
    kept = vqd::Utf8Left(caption, vqd::Utf8Length(caption.substr(0, open)) - 1);
  }
  return kept + " (" + std::string(fileName) + ")";
}

}  // namespace quenor
