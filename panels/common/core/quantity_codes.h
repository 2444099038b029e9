// DisplayQuantityCode: the byte by which a display unit of the VQD series
// and the indicator unit name the measured quantity of one line. The code
// is the quantity's position in the display order below; an empty display
// line and a blank indicator line have codes of their own past the
// quantities. (The older QMX40 display series has a code space of its own.)
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace panels {

using DisplayQuantityCode = uint8_t;

inline constexpr int kDisplayQuantityCount = 38;
inline constexpr DisplayQuantityCode kEmptyDisplayLine = 255;
inline constexpr DisplayQuantityCode kBlankIndicatorLine = 38;

// The name that the lists show for an empty display line.
inline constexpr std::string_view kEmptyLineName = "пусто";

// The quantities' names in code order (UTF-8; "Uф.cp" has a Cyrillic ф and
// a Latin c and p).
inline constexpr std::array<std::string_view, kDisplayQuantityCount> kDisplayQuantityNames = {
    "Ua",  "Ub",  "Uc",  "Uф.cp", "Uo",  "Ia",  "Ib",  "Ic",  "Icp", "Io",  "Uab", "Ubc", "Uca",
    "Ucp", "Pa",  "Pb",  "Pc",    "P",   "Qa",  "Qb",  "Qc",  "Q",   "Sa",  "Sb",  "Sc",  "S",
    "Qfa", "Qfb", "Qfc", "f",     "PFa", "PFb", "PFc", "PF",  "DPFa", "DPFb", "DPFc", "DPF",
};

// The code of a name (exact comparison); -1 when no quantity has it.
int DisplayQuantityCodeOf(std::string_view name);

}  // namespace panels
