// The measured-quantity keys of the transducer in their fixed order, the
// lookup of a register name's key, and the nominal scale presets
// (`NominalPreset`): 8 presets of 40 records {scale value, flags byte}, one
// record per quantity key.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mirtal {

// The 41 keys, index 0 to 40. The eight power-factor keys carry their
// opening parenthesis, so "(PF" is not found inside a name holding "(DPF".
inline constexpr std::array<std::string_view, 41> QuantityKeys = {
    "Ua",   "Ub",    "Uc",    "Uo",   "Ia",    "Ib",    "Ic",    "Io",    "Uab",   "Ubc",  "Uca",
    "Pa",   "Pb",    "Pc",    "P",    "Qa",    "Qb",    "Qc",    "Q",     "Sa",    "Sb",   "Sc",
    "S",    "Qfa",   "Qfb",   "Qfc",  "f",     "Uф.cp", "Icp",   "Ucp",   "(PFa",  "(PFb", "(PFc",
    "(PF",  "(DPFa", "(DPFb", "(DPFc", "(DPF", "tms",   "thm",   "ty"};

// Positions in QuantityKeys that the scaling and the unit texts test.
enum QuantityIndexValue : int {
  kQUa = 0, kQUb = 1, kQUc = 2, kQUo = 3,
  kQIa = 4, kQIb = 5, kQIc = 6, kQIo = 7,
  kQUab = 8, kQUbc = 9, kQUca = 10,
  kQPa = 11, kQPb = 12, kQPc = 13, kQP = 14,
  kQQa = 15, kQQb = 16, kQQc = 17, kQQ = 18,
  kQSa = 19, kQSb = 20, kQSc = 21, kQS = 22,
  kQQfa = 23, kQQfb = 24, kQQfc = 25,
  kQf = 26, kQUphAvg = 27, kQIcp = 28, kQUcp = 29,
  kQPFa = 30, kQDPF = 37,
  kQtms = 38, kQthm = 39,
  // The last key ("ty"), and also what a name without any key gets.
  kQNone = 40,
};

// Quantity index of a register name: the first key of QuantityKeys whose
// first occurrence in the name is immediately followed by ")"; 40 when no
// key qualifies.
int QuantityIndex(std::string_view name);

// One preset record: the scale S of the quantity at transformation ratio 1
// (full scale at code 7500, 1500 for the power factors) and a flags byte in
// the scale-record layout (decimals code, prefix code, default reverse bit).
struct NominalPresetEntry {
  int32_t value = 0;
  uint8_t flags = 0;
};

inline constexpr int kNominalPresetCount = 8;
inline constexpr int kNominalPresetEntries = 40;

using NominalPresetTable =
    std::array<std::array<NominalPresetEntry, kNominalPresetEntries>, kNominalPresetCount>;

// The eight presets; records 38 and 39 (the time keys) stay zero.
const NominalPresetTable& NominalPreset();

// Record q of preset p, safe for every argument. A preset index outside
// 0..7 selects preset 0. Quantity index 40 (names without a key) is one
// past the preset's last record: it takes the next preset's first record,
// and preset 7's own first record for preset 7. Any other q outside 0..39
// gives a zero record.
NominalPresetEntry PresetEntry(int presetIndex, int q);

}  // namespace mirtal
