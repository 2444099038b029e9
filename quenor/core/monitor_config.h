// The monitor's copy of a configuration: the shown register rows, their
// divisors and interrogation groups, the serial line, IEC field sizes,
// nominal values and scale factors, and the measured-quantity keys with
// which rows are classified. The configuration-file reader fills it; the
// poll cycle, the readings and the recorder read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenor {

// ---- quantity keys -------------------------------------------------------------

// The monitor's 41 quantity labels, index 0 to 40. The eight power-factor
// keys carry their opening parenthesis, so "(PF" is not found inside "(DPF".
inline constexpr std::array<std::string_view, 41> QuantityKeys = {
    "Ua",   "Ub",    "Uc",    "Uo",    "Ia",    "Ib",    "Ic",   "Io",   "Uab",  "Ubc", "Uca",
    "Pa",   "Pb",    "Pc",    "P",     "Qa",    "Qb",    "Qc",   "Q",    "Sa",   "Sb",  "Sc",
    "S",    "Qfa",   "Qfb",   "Qfc",   "f",     "Uф.cp", "Icp",  "Ucp",  "(PFa", "(PFb", "(PFc",
    "(PF",  "(DPFa", "(DPFb", "(DPFc", "(DPF",  "tms",   "thm",  "ty"};

// Positions in QuantityKeys.
enum Quantity : int {
  kNoQuantity = -1,
  kUa = 0, kUb = 1, kUc = 2, kUo = 3,
  kIa = 4, kIb = 5, kIc = 6, kIo = 7,
  kUab = 8, kUbc = 9, kUca = 10,
  kPa = 11, kPb = 12, kPc = 13, kP = 14,
  kQa = 15, kQb = 16, kQc = 17, kQ = 18,
  kSa = 19, kSb = 20, kSc = 21, kS = 22,
  kQfa = 23, kQfb = 24, kQfc = 25,
  kF = 26, kUphAvg = 27, kIcp = 28, kUcp = 29,
  kPFa = 30, kPFb = 31, kPFc = 32, kPF = 33,
  kDPFa = 34, kDPFb = 35, kDPFc = 36, kDPF = 37,
  kTms = 38, kThm = 39, kTy = 40,
};

// Quantities 0 to 37 have a reading; 38 to 40 are the device-time rows.
inline constexpr int kReadingCount = 38;

// The quantity of a register name: the first key, in index order, whose
// first occurrence in the name stands in parentheses, as in "(Ua)";
// kNoQuantity when none does. A name ending in "(Qf)" (the energy table's
// reactive power Q') has no quantity; it is not the frequency.
int QuantityOfName(std::string_view name);

// The record-file column label of a reading 0..37 ("F" for f, "Ufcp" for
// "Uф.cp", the power factors without the parenthesis).
std::string_view RecordLabel(int quantity);

// ---- the configuration ------------------------------------------------------------

// One shown register row: name (UTF-8, ending with the quantity key in
// parentheses), address as hexadecimal text ("0x0001"), size in bytes as
// decimal text.
struct MonitorRow {
  std::string name;
  std::string address;
  std::string size;
  bool operator==(const MonitorRow&) const = default;
};

using RowTable = std::vector<MonitorRow>;
// The coefficient text of every row of the file, hidden rows included, in
// file order; the shown rows come first.
using DivisorList = std::vector<std::string>;
// One GroupCode per RowTable row: 20 for no group, 20 + g for group g.
using GroupCodes = std::vector<uint8_t>;
// 42 bytes; entry i is 1 when quantity i is present.
using PresentFlags = std::array<uint8_t, 42>;
// Phase voltage, line voltage, current, phase power, three-phase power:
// physical units per code.
using ScaleFactors = std::array<double, 5>;

inline constexpr uint8_t kGroupNone = 20;
inline constexpr uint8_t kWiringFourWire = 16;
inline constexpr uint8_t kWiringThreeWire = 32;

// The row's address (hexadecimal text) and size (decimal text, low byte).
uint32_t RowAddress(const MonitorRow& row);
uint8_t RowSize(const MonitorRow& row);

// Unom / √3 / 5000, Unom / 5000, Inom / 5000, Unom × Inom / √3 / 5000 and
// three times the fourth.
ScaleFactors ScaleFactorsFor(double nominalVoltage, double nominalCurrent);
// The factors the main dialog starts with, for 100 V and 5 A, as the
// literal constants it has always used.
ScaleFactors DefaultScaleFactors();

// All 42 entries 1, as the main dialog starts.
PresentFlags AllPresent();
// Entries 0 to 40 from the rows' quantities (entry 41 stays as it was);
// a 3-wire network then loses the per-phase and zero-sequence quantities.
void PreparePresentFlags(const RowTable& rows, uint8_t wiring, PresentFlags& flags);

// The IEC 60870-5-101 field sizes the monitor keeps (the first four bytes of
// its Iec101Settings).
struct IecFieldSizes {
  uint8_t commonAddressSize = 1;
  uint8_t ioaSize = 2;
  uint8_t causeSize = 1;
  uint8_t fixedFrameSize = 16;  // carried, never used
  bool operator==(const IecFieldSizes&) const = default;
};

// What loading a configuration file sets, with the main dialog's defaults.
struct MonitorConfig {
  std::string configFileName;  // with extension, without folder; empty: none loaded
  RowTable rows;
  DivisorList divisors;
  GroupCodes groupCodes;
  uint32_t startRegister = 0xFFFFFF;
  uint16_t deviceAddress = 1;
  // The serial line texts: baud, parity word, data bits, stop bits.
  std::string baud = "9600";
  std::string parity = "НЕТ";
  std::string dataBits = "7";
  std::string stopBits = "2";
  uint8_t wiring = kWiringFourWire;
  uint8_t deviceProtocol = 0;  // port 1's ProtocolCode
  IecFieldSizes iec;
  uint8_t highAddressByte = 0;
  double nominalVoltage = 100;
  double nominalCurrent = 5;
  ScaleFactors scale = DefaultScaleFactors();
  // Index of the protocol combo (PollProtocol); none until chosen.
  std::optional<uint8_t> protocol;
  uint32_t ipAddress = 0xFFFFFFFF;  // first octet in the high byte
  PresentFlags present = AllPresent();

  bool Loaded() const { return !configFileName.empty(); }
  // The rows' names contain "Время (tms)" (the device keeps time).
  bool HasDeviceTime() const;
};

// Whether a row name is one of the device-time rows.
bool IsTimeRowName(std::string_view name);

}  // namespace quenor
