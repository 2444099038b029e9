// The configuration file (*.dat) as it lies on the disk: the fields in file
// order, in the archive encoding of common/core/archive.h, with their texts
// converted between Windows-1251 and UTF-8. Mirtal writes and reads these
// files, the monitor reads them.
//
//   basic     1 device code (DWORD), 2 row count N (BYTE), 3 N register
//             rows (name, address, size, DWORD hidden flag, coefficient),
//             4 port-1 address low byte, 5 port-1 line mode, 6 memory cell
//             size, 7 wiring
//   IEC       8 port-1 protocol, 9 ASDU address size, 10 object address
//             size, 11 ASDU type, 12 cause size, 13 port-1 address high
//             byte, 14 IEC option bits, 15 "возвращать ASDU", 16 one group
//             code per shown row and 9 more (the tuning rows)
//   extended  17 nominal preset index, 18 one scale record per shown row
//             that is no time row, 19 ratio block (18 bytes), 20 two
//             setpoint WORDs per such row, 21 port-2 address (WORD),
//             22 port-2 line mode, 23 port-2 protocol
//   Ethernet  24 the string "IPconf:", 25 IP address, 26 mask, 27 gateway
//             (DWORDs, first octet most significant), 28 cyclic transfer,
//             29 cyclic period (ms), 30 TCP port (WORDs)
//
// A file has no header, version or checksum: where it ends tells which
// parts it has. Decoding reads on as far as the file goes and reports the
// last field it read in full; a file that ends inside the basic part, whose
// counts and lengths cannot be right, or that has no row for the list, is
// refused as a whole. So is a file whose configuration would keep no row
// for the list (an extended device's file whose only shown row is the
// "Время (tmd)" row, which Mirtal derives itself and never writes): every
// file that is accepted is written again as one that is accepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/config_file_limits.h"
#include "mirtal/core/register_tables.h"

namespace mirtal {

// Field numbers at which the parts end.
inline constexpr int kBasicLastField = 7;
inline constexpr int kIecLastField = 16;
inline constexpr int kExtendedLastField = 23;
inline constexpr int kMarkerField = 24;
inline constexpr int kEthernetLastField = 30;

// Group codes after those of the shown rows: one per tuning row.
inline constexpr size_t kTuningGroupCodes = kTuningRowCount;
// What a legitimate file can hold is far below this; a longer file is
// refused (kTooLong) without being decoded.
inline constexpr size_t kMaxConfigFileBytes = 1 << 20;

inline constexpr std::string_view kNetworkMarker = "IPconf:";

// One register row as the file stores it (texts in UTF-8).
struct ConfigFileRow {
  std::string name;
  std::string address;
  std::string size;
  uint32_t hidden = 0;  // non-zero: a tuning row, not shown in the list
  std::string coefficient;

  bool operator==(const ConfigFileRow&) const = default;
};

// The fields of a file. lastField says how far the file goes: the last
// field read in full (7, 16, 23, 30, or a field between where the file was
// cut; 23 also when the string after field 23 lacks the marker). Encoding
// writes the fields of the parts up to lastField (7, 16, 23 or 30).
struct ConfigFileFields {
  // basic, fields 1..7
  uint32_t deviceCode = 0;
  std::vector<ConfigFileRow> rows;
  uint8_t addressLow = 0;
  uint8_t lineMode1 = 0;
  uint8_t cellSize = 0;
  uint8_t wiring = 0;
  // IEC, fields 8..16; groupCodes may be cut short when lastField is 15
  uint8_t protocol1 = 0;
  uint8_t asduAddressSize = 0;
  uint8_t ioaSize = 0;
  uint8_t asduType = 0;
  uint8_t cotSize = 0;
  uint8_t addressHigh = 0;
  uint8_t iecOptions = 0;
  uint8_t returnAsdu = 0;
  std::vector<uint8_t> groupCodes;
  // extended, fields 17..23
  uint8_t nominalPresetIndex = 0;
  std::vector<uint8_t> scaleRecords;
  std::vector<uint8_t> ratioBlock;
  std::vector<uint16_t> setpoints;
  uint16_t address2 = 0;
  uint8_t lineMode2 = 0;
  uint8_t protocol2 = 0;
  // Ethernet, fields 25..30
  uint32_t ipAddress = 0;
  uint32_t ipMask = 0;
  uint32_t ipGateway = 0;
  uint16_t cyclic = 0;
  uint16_t cyclicPeriod = 0;
  uint16_t tcpPort = 0;

  int lastField = kBasicLastField;

  bool operator==(const ConfigFileFields&) const = default;
};

// The rows that the list shows (hidden flag 0) and, of those, the rows that
// have a scale record and a setpoint pair (no time row by the shown name).
size_t ShownRowCount(const std::vector<ConfigFileRow>& rows);
size_t RecordRowCount(const std::vector<ConfigFileRow>& rows);

// The bytes of a file. fieldEnds, when given, receives the offset after
// each written field (index 0 for field 1).
std::vector<uint8_t> EncodeConfigFile(const ConfigFileFields& fields, std::vector<size_t>* fieldEnds = nullptr);

// Why a file is refused.
enum class ConfigFileError {
  kNone,
  kTruncated,          // the file ends inside fields 1..7
  kStringPastEnd,      // a text of fields 1..7 is longer than the file
  kTooManyRows,        // more than vqd::kMaxConfigFileRows rows
  kHiddenRowNotLast,   // a shown row after a hidden one
  kTooFewMappedRows,   // a mapped model's file without the rows its table needs
  kNoShownRows,        // no row for the list: none at all, or only hidden ones
  kTooLong,            // longer than kMaxConfigFileBytes
};

struct ConfigFileDecoding {
  ConfigFileError error = ConfigFileError::kNone;
  ConfigFileFields fields;  // valid when error is kNone
};

ConfigFileDecoding DecodeConfigFile(std::span<const uint8_t> bytes);

// Why a file with these rows is refused: more rows than a file can have,
// a shown row after a hidden one, no shown row, or a mapped model's file
// with fewer rows than its table needs; kNone when the rows can be right.
ConfigFileError ConfigFileRowsError(uint32_t deviceCode, const std::vector<ConfigFileRow>& rows);

// Russian text of a refusal, for the message box.
std::string ConfigFileErrorText(ConfigFileError error);

// The fewest rows a mapped model's file can have: the 20 rows its table
// leaves out go back in at template rows 4..7, 11..25 and 28.
inline constexpr size_t kMinMappedFileRows = 9;

}  // namespace mirtal
