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

#include "common/core/quantity_keys.h"

namespace quenor {

// ---- quantity keys -------------------------------------------------------------

// The monitor lists the shared quantity keys in their order; positions are
// the shared kQQ... names.
using vqd::QuantityKeys;
using enum vqd::QuantityIndexValue;
using vqd::kReadingCount;
inline constexpr int kNoQuantity = -1;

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
// One GroupCode per RowTable row: kGroupNone for no group, kGroupNone + g
// for group g.
using GroupCodes = std::vector<uint8_t>;
// Entry i is 1 when quantity i is present.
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

// Every entry 1, as the main dialog starts.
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
  bool operator==(const MonitorConfig&) const = default;
  // The rows' names contain "Время (tms)" (the device keeps time).
  bool HasDeviceTime() const;
};

// Whether a row name is one of the device-time rows.
bool IsTimeRowName(std::string_view name);

}  // namespace quenor
