// The configurator's built-in register maps: the rows of every transducer
// model's table, the nine hidden tuning rows, the device-ID mapping of the
// eight mapped models, the rows those models hide (`DefaultRegisterTable`)
// and `BuildRegisterTable`, which turns a model number into the register
// templates, their hidden flags and the rows of the register list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirtal {

// Four texts of one register: name (ending with the quantity key in
// parentheses), address as hex text, size in bytes as decimal text,
// coefficient text.
struct RegisterRow {
  std::string name;
  std::string address;
  std::string size;
  std::string coefficient;
  bool operator==(const RegisterRow&) const = default;
};

// Columns of the register list.
enum ListColumn : int {
  kColName = 0,
  kColAddress = 1,
  kColSize = 2,
  kColCoefficient = 3,
  kColGroup = 4,
  kColSetpointLow = 5,
  kColSetpointHigh = 6,
  kColNominal = 7,
  kColUnit = 8,
  kColReverse = 9,
  kListColumnCount = 10,
};

// One item of the register list as the dialog shows it.
struct ListRow {
  std::array<std::string, kListColumnCount> columns;
  // Item data: 1 for quantities that exist only in a 4-wire network.
  bool fourWireOnly = false;
  bool selected = true;

  const std::string& name() const { return columns[kColName]; }
};

// The register map of the connected or loaded transducer, held twice as
// the dialog holds it: the templates with their hidden flags, and the rows
// of the register list. Outside the mapped models list row k shows template
// row k; the nine tuning rows at the end of the templates are never shown.
struct RegisterModel {
  std::vector<RegisterRow> templates;  // RegisterTemplates
  std::vector<uint8_t> hiddenFlags;    // RowHiddenFlags, one per template row
  std::vector<ListRow> list;           // the register list's items
};

// Default configuration-file names.
inline constexpr std::string_view kFileName1XX = "VQD_1XX.dat";
inline constexpr std::string_view kFileName2XX = "VQD_2XX.dat";
inline constexpr std::string_view kFileName3XX = "VQD_3XX.dat";
inline constexpr std::string_view kFileName4XX = "VQD_4XX.dat";
inline constexpr std::string_view kFileNameMapped = "VQD_1X0.dat";

// Model number folding: a number above 999 whose hundreds and tens are not
// both zero becomes 1000 * (M div 1000) + 990 + (M mod 10); any other stays.
unsigned FoldModelNumber(unsigned model);

// The model's table rows with their stored texts (names before the display
// rewrites, coefficients "1.0000" or empty), without the tuning rows; no
// value when the folded model number has no table.
std::optional<std::vector<RegisterRow>> ModelTableRows(unsigned model);
// The model's default configuration-file name; empty when it has no table.
std::string DefaultFileName(unsigned model);

// The nine hidden rows that end every template, coefficient "5000".
const std::vector<RegisterRow>& TuningRows();
inline constexpr size_t kTuningRowCount = 9;

// The eight mapped models and their 16-bit device IDs.
struct ModelId {
  uint16_t model;
  uint16_t deviceId;
};
inline constexpr std::array<ModelId, 8> ModelIdTable = {{
    {4110, 0x5C90}, {4111, 0x9B75}, {4112, 0x2A92}, {4113, 0xC875},
    {4210, 0x05D8}, {4211, 0xB677}, {4212, 0x1890}, {4213, 0xC677},
}};
// Device ID -> model number, 0 when the ID is not one of the eight.
uint16_t ModelFromDeviceId(uint16_t deviceId);
// Model number -> device ID, 0 for any other model number.
uint16_t DeviceIdFromModel(unsigned model);
bool IsKnownDeviceId(uint16_t deviceId);

// The 20 rows that a mapped model's list hides, with their full names, the
// addresses "0x0704" to "0x0717", size "2" and coefficient "5000"; the
// configuration-file reader puts them back into the templates.
const std::vector<RegisterRow>& DefaultRegisterTable();
// The template rows that those 20 rows occupy in a mapped model's table,
// in the order of DefaultRegisterTable: 4..7, 11..25, 28.
const std::array<int, 20>& MappedHiddenTemplateRows();

// Display name of a stored table name: "Q'" becomes "Qf", and the long
// "Действующее значение ..." phrases are shortened to "Напряжение ",
// "Ток " and "Междуфазное напряжение " (character positions 32, 31, 45).
std::string DisplayRegisterName(std::string_view storedName);

// Replaces the whole register map by the model's table: templates with
// display names and coefficients scaled by 5000 (frequency by 50000, time
// rows empty), a list item per row (all selected), hidden flags 0, then the
// tuning rows with flag 1. A mapped model's list hides the 20 rows of
// MappedHiddenTemplateRows and the file name becomes "VQD_1X0.dat".
// Returns false for a model without a table: the list, templates and flags
// are then empty and configFileName keeps its value.
bool BuildRegisterTable(RegisterModel& regs, unsigned model, bool mappedModel,
                        std::string& configFileName);

}  // namespace mirtal
