#include "common/core/nominal_preset.h"

#include "common/core/quantity_keys.h"

namespace vqd {

namespace {

// Columns of the preset table: the quantity groups that share one value.
enum PresetGroup {
  kGPhaseVoltage,   // Ua, Ub, Uc, Uo, Uф.cp
  kGCurrent,        // Ia, Ib, Ic, Io, Icp
  kGLineVoltage,    // Uab, Ubc, Uca, Ucp
  kGPhasePower,     // Pa, Pb, Pc, Qa, Qb, Qc
  kGTotalPower,     // P, Q
  kGPhaseApparent,  // Sa, Sb, Sc, Qfa, Qfb, Qfc
  kGTotalApparent,  // S
  kGFrequency,      // f
  kGPowerFactor,    // the 8 PF and DPF keys
  kGroupCount,
  kGNone = -1,      // the time keys: not filled
};

int GroupOf(int q) {
  switch (q) {
    case kQUa: case kQUb: case kQUc: case kQUo: case kQUphAvg: return kGPhaseVoltage;
    case kQIa: case kQIb: case kQIc: case kQIo: case kQIcp: return kGCurrent;
    case kQUab: case kQUbc: case kQUca: case kQUcp: return kGLineVoltage;
    case kQPa: case kQPb: case kQPc: case kQQa: case kQQb: case kQQc: return kGPhasePower;
    case kQP: case kQQ: return kGTotalPower;
    case kQSa: case kQSb: case kQSc: case kQQfa: case kQQfb: case kQQfc: return kGPhaseApparent;
    case kQS: return kGTotalApparent;
    case kQf: return kGFrequency;
    default: return (q >= kQPFa && q <= kQDPF) ? kGPowerFactor : kGNone;
  }
}

constexpr NominalPresetEntry kPresetValues[kNominalPresetCount][kGroupCount] = {
    {{75681, 10}, {65536, 9}, {13107, 11}, {37840, 75}, {11350, 72}, {37840, 11}, {11350, 8}, {6554, 10}, {65536, 9}},
    {{75681, 10}, {32767, 9}, {13107, 11}, {18913, 75}, {56753, 75}, {18913, 11}, {56753, 11}, {6554, 10}, {65536, 9}},
    {{75681, 10}, {13107, 9}, {13107, 11}, {75681, 74}, {22702, 75}, {75681, 10}, {22702, 11}, {6554, 10}, {65536, 9}},
    {{75681, 10}, {65536, 3}, {13107, 11}, {37840, 74}, {11350, 75}, {37840, 10}, {11350, 11}, {6554, 10}, {65536, 9}},
    {{28757, 11}, {65536, 9}, {49807, 11}, {14379, 72}, {43136, 72}, {14379, 8}, {43136, 8}, {6554, 10}, {65536, 9}},
    {{28757, 11}, {32767, 9}, {49807, 11}, {71892, 75}, {21561, 72}, {71892, 11}, {21561, 8}, {6554, 10}, {65536, 9}},
    {{28757, 11}, {13107, 9}, {49807, 11}, {28757, 75}, {86272, 75}, {28757, 11}, {86272, 11}, {6554, 10}, {65536, 9}},
    {{28757, 11}, {65536, 3}, {49807, 11}, {14379, 75}, {43136, 75}, {14379, 11}, {43136, 11}, {6554, 10}, {65536, 9}},
};

NominalPresetTable MakePresets() {
  NominalPresetTable t{};
  for (int p = 0; p < kNominalPresetCount; ++p) {
    for (int q = 0; q < kNominalPresetEntries; ++q) {
      const int g = GroupOf(q);
      if (g != kGNone) t[static_cast<size_t>(p)][static_cast<size_t>(q)] = kPresetValues[p][g];
    }
  }
  return t;
}

}  // namespace

const NominalPresetTable& NominalPreset() {
  static const NominalPresetTable table = MakePresets();
  return table;
}

NominalPresetEntry PresetEntry(int presetIndex, int q) {
  int p = (presetIndex >= 0 && presetIndex < kNominalPresetCount) ? presetIndex : 0;
  if (q == kNominalPresetEntries) {
    // One past the last record: the first record of the next preset, as the
    // presets lie one after the other; preset 7 has no next one and uses its
    // own first record.
    q = 0;
    if (p + 1 < kNominalPresetCount) ++p;
  }
  if (q < 0 || q >= kNominalPresetEntries) return {};
  return NominalPreset()[static_cast<size_t>(p)][static_cast<size_t>(q)];
}

}  // namespace vqd
