// The nominal scale presets of the transducer (`NominalPreset`): for each
// of the 8 nominal voltage and current pairs that `NominalPresetIndex`
// selects, one record {scale value, flags byte} per quantity key, from which
// the configurator derives the scale records of the registers.
#pragma once

#include <array>
#include <cstdint>

namespace vqd {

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

}  // namespace vqd
