// The rules of the register properties dialog without its controls: the
// address texts and their range, the setpoint codes with their limits, the
// coefficient ranges that warrant a warning, and the overlap of a register's
// new address with the other registers together with the shift of the
// registers that follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirtal/core/register_tables.h"

namespace mirtal {

// Highest register address: 0xFFFF for legacy devices (four hex digits),
// else 0xFFFFFF.
uint32_t MaxRegisterAddress(bool legacyDevice);
// The address format of a text's hex value, limited to the address range.
std::string EditedAddressText(std::string_view text, bool legacyDevice);
// One step of the address spin from the stored text (+1 or -1), staying
// within 0 and the highest address.
std::string SteppedAddressText(std::string_view text, int delta, bool legacyDevice);

// Contains "мощность" after its first character.
bool IsPowerRow(std::string_view name);

// Address cells that a register of `size` bytes occupies: ceil(size /
// cellSize); a cell size of 0 counts as 1, a size of 0 or less occupies none.
long long CellsOf(long long size, uint8_t cellSize);

// The setpoint codes of a register from the texts in physical units, for
// scale record `record`: the minus signs are dropped (from the upper text
// not on a frequency row); then a frequency row's codes are at least 45000,
// a power factor's at most 1000, any other register's within 1..7500; an
// upper code not above the lower one becomes the lower one + 5, at most
// 65535.
struct SetpointCodes {
  uint16_t low = 0;
  uint16_t high = 0;
  bool operator==(const SetpointCodes&) const = default;
};
SetpointCodes SetpointCodesOf(std::string_view name, std::string_view lowText, std::string_view highText,
                              const std::vector<uint8_t>& scaleRecords, int record);

// The range text of the warning (kRangeWarningText, messages.h) that a
// coefficient outside its range gets: "1000 < К2 < 5000" for power rows, "2500 < К1 < 5000" for other scaled
// rows, "20000 < К3 < 50000" for the frequency; nothing inside the range or
// for rows without scaling.
std::optional<std::string> CoefficientRangeWarning(std::string_view name, double coefficient);

// The coefficient text that an edited row keeps: as typed for rows with
// scaling, "%.3f" of its number for the others, empty for time and power
// factor rows.
std::string EditedCoefficientText(std::string_view name, std::string_view text);

// The template row that list row `row` shows: the same index, or for a
// mapped model the first template row whose name occurs in the row's name;
// -1 when there is none.
int TemplateRowOfListRow(const RegisterModel& regs, int row, bool mappedModel);

// A register whose cells the edited register's new cells meet: list row
// `row`, first met at the edited register's cell `editedCell`.
struct Overlap {
  int row = -1;
  int editedCell = 0;
  bool operator==(const Overlap&) const = default;
};
// The first row from `fromRow` on, other than `edited`, that the cells
// address .. address + cells - 1 meet (the dialog then asks
// kOverlapQuestion, messages.h).
std::optional<Overlap> FindOverlap(const std::vector<ListRow>& list, int edited, uint32_t address, long long cells,
                                   uint8_t cellSize, int fromRow);

// Moves the registers from the overlapped row to the last one: the row
// right after the edited register starts after the edited register's last
// cell, every other row after the cells of the row before it (as the list
// shows the sizes now). Addresses stop at the highest address. The list's
// addresses and those of the rows' templates change.
void ShiftRegisters(RegisterModel& regs, const Overlap& overlap, int edited, long long cells, uint8_t cellSize,
                    bool legacyDevice, bool mappedModel);

}  // namespace mirtal
