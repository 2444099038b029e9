// The older QMX40 display series (Dorvane40) as a display profile: units
// that show fewer screens than the VQD series, series with a list of their
// own each and a code space of their own, a line mode of their own on a port
// kept open, a write frame of longer line records and a MODBUS
// write-multiple-registers broadcast as the test frame.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "panels/dorvane/core/display_profile.h"

namespace dorvane40 {

// The QMX40 code space: the byte a line is sent as. It is not
// DisplayQuantityCode, but panels::kEmptyDisplayLine is an empty line here
// too.
inline constexpr int kQmx40CodeCount = 22;
inline constexpr std::array<std::string_view, kQmx40CodeCount> kQmx40CodeNames = {
    "Ua", "Ub", "Uc", "Uab", "Ubc", "Uca", "Ia", "Ib", "Ic", "Pa", "Pb",
    "Pc", "P",  "Qa", "Qb",  "Qc",  "Q",   "Sa", "Sb", "Sc", "S",  "f",
};
// The code of a name; -1 when the code space has none.
int Qmx40CodeOf(std::string_view name);

// A series' list: "пусто" and the names given, with their QMX40 codes
// (its SeriesCodeMap).
dorvane::QuantityList Qmx40List(const std::vector<std::string_view>& names);

// The test frame: a MODBUS RTU broadcast of function 16 that writes
// registers from register 0: four zero bytes, then a fixed number of
// single-precision test values (lowest byte first), then the checksum.
std::vector<uint8_t> BuildQmx40TestFrame();

const dorvane::DisplayProfile& Qmx40DisplayProfile();

}  // namespace dorvane40
