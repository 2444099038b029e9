/*
 * Copies a decoded configuration file into the monitor's configuration. ReadMonitorConfig decodes
 * first and calls ApplyConfigFile only on success; that function then works through the fields in
 * file order, testing before each later block how far the file reached. The order matters, because
 * later steps build on earlier ones: the high address byte is added to the low one, the group
 * codes are cut to the number of shown rows, and the month and day row goes in once both lists
 * stand. A protocol chosen from the Ethernet fields replaces the one chosen from the serial
 * fields.
 */
#include "quenor/core/config_loading.h"

#include <algorithm>

#include "common/core/format.h"
#include "common/core/line_mode_byte.h"

namespace quenor {

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The monitor shows the reactive power Q' as Qf: the first "Q'" of a name.
std::string MonitorRowName(std::string name) {
  if (const size_t at = name.find("Q'"); at != std::string::npos) name[at + 1] = 'f';
  return name;
}

// The protocol combo's item for the device's port-1 protocol (0 RTU, 1
// IEC-101, 255 ASCII) and for its Ethernet port's (0 and 255 MODBUS TCP, 1
// IEC-104); other codes choose nothing.
std::optional<uint8_t> SerialPollProtocol(uint8_t code) {
  switch (code) {
    case 0: return 1;    // "MODBUS RTU"
    case 1: return 3;    // "МЭК-101"
    case 255: return 0;  // "MODBUS ASCII"
    default: return std::nullopt;
  }
}
std::optional<uint8_t> NetworkPollProtocol(uint8_t code) {
  switch (code) {
    case 0:
    case 255: return 2;  // "MODBUS TCP/IP"
    case 1: return 4;    // "МЭК-104"
    default: return std::nullopt;
  }
}

}  // namespace

void SetLineTexts(uint8_t lineMode, MonitorConfig& config) {
  const vqd::LineMode line = vqd::DecodeLineMode(lineMode);
  // The low four bits carry the baud code: a mode byte of 0x37 looks up code 7.
  config.baud = vqd::BaudTextFromCode(lineMode & 0x0F);
  config.stopBits = line.stopBits == vqd::StopBits::Two ? "2" : "1";
  config.parity = vqd::ParityWord(line.parity);
  config.dataBits = std::to_string(line.dataBits);
}

bool NominalPair(uint8_t index, double& voltage, double& current) {
  static constexpr double kCurrents[] = {5, 2.5, 1, 0.5};
  // A refused index leaves both outputs as they were, which ApplyConfigFile relies on when it
  // computes the factors afterwards.
  if (index > 7) return false;
  voltage = index < 4 ? 100 : 380;
  // The currents repeat for each voltage: index 6 gives 380 and, as 6 % 4 is 2, a current of 1.
  current = kCurrents[index % 4];
  return true;
}

void AddMonthDayRow(RowTable& rows, GroupCodes& groupCodes) {
  bool monthDay = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (Contains(rows[i].name, "ty")) {
      if (monthDay || RowSize(rows[i]) != 2) return;
      // A copy, because the insertion below shifts the rows and the year's old address is still
      // needed after it.
      const MonitorRow year = rows[i];
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), {"Время (tmd)", year.address, "2"});
      // The year row now sits at i + 1. With the year at 0x000010, the new row takes 0x000010 and
      // the year becomes 0x000011.
      rows[i + 1].address = vqd::Format("0x%.6X", RowAddress(year) + 1);
      groupCodes.insert(groupCodes.begin() + static_cast<std::ptrdiff_t>(std::min(i, groupCodes.size())), kGroupNone);
      return;
    }
    if (Contains(rows[i].name, "tmd")) monthDay = true;
  }
}

void ApplyConfigFile(const mirtal::ConfigFileFields& f, const std::string& fileName, MonitorConfig& config) {
  const int last = f.lastField;
  config.configFileName = fileName;

  // Fields 1 to 7: the rows, the address, the line, the wiring.
  config.startRegister = 0xFFFFFF;
  config.rows.clear();
  config.divisors.clear();
  for (const mirtal::ConfigFileRow& row : f.rows) {
    if (row.hidden == 0) {
      // Only the first shown row sets the start register; with no shown row it stays 0xFFFFFF.
      if (config.rows.empty()) config.startRegister = static_cast<uint32_t>(vqd::ParseLeadingHex(row.address));
      config.rows.push_back({MonitorRowName(row.name), row.address, row.size});
    }
    config.divisors.push_back(row.coefficient);
  }
  config.deviceAddress = f.addressLow;
  SetLineTexts(f.lineMode1, config);
  config.wiring = f.wiring;

  // Fields 8 to 16: the IEC block.
  if (last >= 8) config.deviceProtocol = f.protocol1;
  if (last >= 9) config.iec.commonAddressSize = f.asduAddressSize;
  if (last >= 10) config.iec.ioaSize = f.ioaSize;
  if (last >= 11) config.iec.fixedFrameSize = f.asduType;
  if (last >= 12) config.iec.causeSize = f.cotSize;
  if (last >= 13) {
    config.highAddressByte = f.addressHigh;
    // The low byte was stored above, so 0x34 with a high byte of 0x12 gives 0x1234.
    config.deviceAddress = static_cast<uint16_t>(config.deviceAddress + f.addressHigh * 256);
  }
  if (last >= 15) {
    const size_t shown = config.rows.size();
    config.groupCodes.assign(f.groupCodes.begin(), f.groupCodes.begin() + static_cast<std::ptrdiff_t>(std::min(shown, f.groupCodes.size())));
    // The serial protocol is taken only when there is a code for every shown row: with 10 rows and
    // 7 codes, the 7 are copied and the earlier protocol stays.
    if (f.groupCodes.size() >= shown) {
      if (const auto protocol = SerialPollProtocol(f.protocol1)) config.protocol = protocol;
    }
  }

  // Fields 17 to 23: the nominal values (the factors follow them even when
  // the index names no pair).
  if (last >= 17) {
    NominalPair(f.nominalPresetIndex, config.nominalVoltage, config.nominalCurrent);
    config.scale = ScaleFactorsFor(config.nominalVoltage, config.nominalCurrent);
    AddMonthDayRow(config.rows, config.groupCodes);
  }

  // Fields 24 and 25: the Ethernet port.
  if (last >= 25) {
    config.ipAddress = f.ipAddress;
    if (const auto protocol = NetworkPollProtocol(f.protocol2)) config.protocol = protocol;
  }
}

bool ReadMonitorConfig(std::span<const uint8_t> bytes, const std::string& fileName, MonitorConfig& config,
                       std::string& error) {
  const mirtal::ConfigFileDecoding decoding = mirtal::DecodeConfigFile(bytes);
  if (decoding.error != mirtal::ConfigFileError::kNone) {
    // Written only on failure; after a success the caller's text is still there.
    error = mirtal::ConfigFileErrorText(decoding.error);
    return false;
  }
  ApplyConfigFile(decoding.fields, fileName, config);
  return true;
}

}  // namespace quenor
