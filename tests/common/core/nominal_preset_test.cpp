/*
 * Checks the table of eight nominal presets cell by cell against literal values, then what
 * PresetEntry gives for indexes that miss the table. The expected values are written per column, a
 * column being a group of quantity keys that share one record, so a key is first turned into its
 * position in QuantityKeys and that position selects the stored record. The first test reads both
 * the raw NominalPreset() array and the PresetEntry accessor; the accessor alone is given indexes
 * out of range.
 */
#include "common/core/nominal_preset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/core/quantity_keys.h"

namespace vqd {
namespace {

TEST(NominalPresets, EveryCellOfThePresetTable) {
  // The columns of the preset table: the keys that share one record.
  const std::vector<std::vector<std::string_view>> groups = {
      {"Ua", "Ub", "Uc", "Uo", "Uф.cp"},
      {"Ia", "Ib", "Ic", "Io", "Icp"},
      {"Uab", "Ubc", "Uca", "Ucp"},
      {"Pa", "Pb", "Pc", "Qa", "Qb", "Qc"},
      {"P", "Q"},
      {"Sa", "Sb", "Sc", "Qfa", "Qfb", "Qfc"},
      {"S"},
      {"f"},
      {"(PFa", "(PFb", "(PFc", "(PF", "(DPFa", "(DPFb", "(DPFc", "(DPF"},
  };
  // Scale value / flags byte per preset and column.
  const NominalPresetEntry table[kNominalPresetCount][9] = {
      {{75681, 10}, {65536, 9}, {13107, 11}, {37840, 75}, {11350, 72}, {37840, 11}, {11350, 8}, {6554, 10}, {65536, 9}},
      {{75681, 10}, {32767, 9}, {13107, 11}, {18913, 75}, {56753, 75}, {18913, 11}, {56753, 11}, {6554, 10}, {65536, 9}},
      {{75681, 10}, {13107, 9}, {13107, 11}, {75681, 74}, {22702, 75}, {75681, 10}, {22702, 11}, {6554, 10}, {65536, 9}},
      {{75681, 10}, {65536, 3}, {13107, 11}, {37840, 74}, {11350, 75}, {37840, 10}, {11350, 11}, {6554, 10}, {65536, 9}},
      {{28757, 11}, {65536, 9}, {49807, 11}, {14379, 72}, {43136, 72}, {14379, 8}, {43136, 8}, {6554, 10}, {65536, 9}},
      {{28757, 11}, {32767, 9}, {49807, 11}, {71892, 75}, {21561, 72}, {71892, 11}, {21561, 8}, {6554, 10}, {65536, 9}},
      {{28757, 11}, {13107, 9}, {49807, 11}, {28757, 75}, {86272, 75}, {28757, 11}, {86272, 11}, {6554, 10}, {65536, 9}},
      {{28757, 11}, {65536, 3}, {49807, 11}, {14379, 75}, {43136, 75}, {14379, 11}, {43136, 11}, {6554, 10}, {65536, 9}},
  };
  for (int p = 0; p < kNominalPresetCount; ++p) {
    // Starts empty for each preset. It has one slot per record, so groups may hold only keys below
    // that count: "ty", at position 40, would index past its end.
    std::vector<bool> filled(kNominalPresetEntries, false);
    for (size_t g = 0; g < groups.size(); ++g) {
      for (std::string_view key : groups[g]) {
        const auto it = std::find(QuantityKeys.begin(), QuantityKeys.end(), key);
        ASSERT_NE(it, QuantityKeys.end()) << key;
        const int q = static_cast<int>(it - QuantityKeys.begin());
        const NominalPresetEntry& expected = table[p][g];
        const NominalPresetEntry& stored = NominalPreset()[static_cast<size_t>(p)][static_cast<size_t>(q)];
        EXPECT_EQ(stored.value, expected.value) << p << "/" << key;
        EXPECT_EQ(stored.flags, expected.flags) << p << "/" << key;
        EXPECT_EQ(PresetEntry(p, q).value, expected.value) << p << "/" << key;
        filled[static_cast<size_t>(q)] = true;
      }
    }
    // Only the time keys tms and thm (records 38, 39) stay empty.
    for (int q = 0; q < kNominalPresetEntries; ++q) {
      // Works both ways: a key missing from groups fails here, and so does tms or thm if it is
      // listed there.
      EXPECT_EQ(filled[static_cast<size_t>(q)], q != kQtms && q != kQthm) << q;
      if (!filled[static_cast<size_t>(q)]) {
        EXPECT_EQ(PresetEntry(p, q).value, 0) << p << "/" << q;
      }
    }
  }
}

TEST(NominalPresets, IndexesOutsideTheTable) {
  struct Case {
    int preset, q;
    int32_t value;
    uint8_t flags;
  };
  // With 40 records per preset, {3, 40} lands at 3 * 40 + 40 = 160, which is record 0 of preset 4,
  // its Ua cell 28757 / 11. {8, 4} falls back to preset 0 and reads its Ia cell, 65536 / 9.
  const Case cases[] = {
      // One past the last record: the next preset's first one, preset 7 its own.
      {0, 40, 75681, 10}, {3, 40, 28757, 11}, {7, 40, 28757, 11},
      // Any other preset index selects preset 0; other records are empty.
      {8, 4, 65536, 9},   {255, 0, 75681, 10}, {-1, 14, 11350, 72}, {0, 41, 0, 0},  {0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    const NominalPresetEntry e = PresetEntry(c.preset, c.q);
    EXPECT_EQ(e.value, c.value) << c.preset << "/" << c.q;
    EXPECT_EQ(e.flags, c.flags) << c.preset << "/" << c.q;
  }
}

}  // namespace
}  // namespace vqd
