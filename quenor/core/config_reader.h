// The monitor's reader of configuration files (*.dat), the files the
// configurator saves: fields in the archive encoding of
// common/core/archive.h, in this order:
//
//   basic     1 device code (DWORD), 2 row count N (BYTE), 3 N register
//             rows (name, address, size, DWORD hidden flag, coefficient),
//             4 device address low byte, 5 port-1 line mode, 6 memory cell
//             size, 7 wiring
//   IEC       8 port-1 protocol, 9 ASDU address size, 10 object address
//             size, 11 ASDU type (the monitor's fixed-frame size), 12 cause
//             size, 13 device address high byte, 14 option bits,
//             15 "возвращать ASDU", 16 one group code per shown row, then
//             9 more (the tuning rows)
//   extended  17 nominal preset index, 18 one 4-byte scale record per shown
//             row that is no time row, 19 ratio block (18 bytes), 20 two
//             WORD setpoints per such row, 21 port-2 address (WORD),
//             22 port-2 line mode, 23 port-2 protocol
//   Ethernet  24 the string "IPconf:", 25 IP address (DWORD, first octet
//             most significant), 26..30 (not read)
//
// The monitor reads what it polls with and skips the rest. A file has no header
// or version: where it ends tells which parts it has. A file that ends inside
// fields 1 to 7 (or whose texts there reach past its end), whose rows cannot be
// a register table (more rows than a table holds, a shown row after a hidden
// one) or that has no row to poll is refused as a whole; one that ends later is
// taken as far as it goes.
//
// Reading always starts from a fresh configuration (the main dialog's
// defaults), and the caller's configuration is replaced only when the file
// is taken: nothing of a previously loaded file survives, and a refused file
// changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/core/line_mode_byte.h"
#include "quenor/core/monitor_config.h"

namespace quenor {

// A legitimate file is a few kilobytes; a longer one than this is refused
// (kTooLong), not decoded from its start.
inline constexpr size_t kMaxMonitorConfigBytes = 1 << 20;

// Why a file is not taken.
enum class ConfigReadError {
  kNone,
  kCannotOpen,      // the file cannot be opened or read
  kTruncated,       // it ends inside fields 1 to 7
  kStringPastEnd,   // a text in fields 1 to 7 is longer than the rest of the file
  kTooManyRows,     // more rows than a register table has
  kHiddenRowNotLast,  // a shown row after a hidden one
  kNoRows,          // no row to poll: none at all, or only hidden ones
  kTooLong,         // longer than kMaxMonitorConfigBytes
  kNotAFile,        // a folder, FIFO, device or socket: never read, told with its path
};

// The message box of a file that is not taken: the text of its error with
// this caption and the warning icon.
inline constexpr char kConfigFileErrorCaption[] = "Ой";
inline constexpr char kCannotOpenConfigText[] = "Не могу создать файл ";
// kNotAFile names the file: kCannotReadConfigText, the path, kNotAFileText.
inline constexpr char kCannotReadConfigText[] = "Не могу прочитать файл ";
inline constexpr char kNotAFileText[] = ": это не обычный файл";
std::string ConfigReadErrorText(ConfigReadError error, const std::string& path = {});

struct ConfigReadResult {
  ConfigReadError error = ConfigReadError::kNone;
  // The last field taken in full: 7 for a legacy device's file, 16 after
  // the IEC block, 23 after the extended block (also when the string after
  // it lacks the marker), 25 with the Ethernet block; a field in between
  // for a cut file; 0 when refused.
  int lastField = 0;
};

// Reads the bytes of a configuration file named fileName (with extension,
// without folder) into config, which is replaced only when the file is
// taken. The settings the user can also choose in the dialog (see
// CarryUserSettings) stay as they were where the file does not reach them,
// as an older device's shorter file does not; everything else is the
// file's alone, so nothing of an earlier file (its group codes above all)
// stays behind.
ConfigReadResult ReadMonitorConfig(std::span<const uint8_t> bytes, std::string_view fileName, MonitorConfig& config);

// Copies the settings that the dialog's pop-ups, protocol combo and address
// control also set: the IEC field sizes, the nominal pair with its scale
// factors, the protocol choice and the IP address.
void CarryUserSettings(const MonitorConfig& from, MonitorConfig& to);

// Reads the file at path into config (see ReadMonitorConfig); the file name
// without its folder becomes configFileName. false with the message box
// text in error when the file is not taken; config then stays as it was.
bool LoadMonitorConfig(const std::string& path, MonitorConfig& config, std::string& error);

// ---- pieces of loading that the dialog also uses ---------------------------------

// The serial line texts of a line-mode byte: baud ("" for a code outside
// 2..10), parity word ("НЕТ", "ЧЕТ", "НЕЧЕТ"), data bits ("8" or "7"), stop
// bits ("2" or "1").
void SetLineTexts(vqd::LineModeByte mode, MonitorConfig& config);

// The nominal voltage and current of a NominalPresetIndex (100 V or 380 V;
// 5, 2.5, 1 or 0.5 A); false for an index outside 0..7.
bool NominalPairOfPreset(int index, double& voltage, double& current);

// Puts the month-and-day row "Время (tmd)" that the configurator leaves out
// of its files back in front of the year row "Время (ty)" when that row has
// size 2 and no "tmd" row stands before it: the new row takes the year
// row's address and size 2, the year row moves one address on, and the new
// row gets no interrogation group. The divisors are not touched. true when
// the row was put in.
bool AddMonthDayRow(MonitorConfig& config);

// The main window's caption with a configuration's file name: the caption
// up to the blank before its "(" (when "(" is not its first character),
// then " (", the name and ")". "Quenor" with "a.dat" gives "Quenor (a.dat)",
// and so does "Quenor (b.dat)".
std::string CaptionWithConfigFile(std::string_view caption, std::string_view fileName);

}  // namespace quenor
