/*
 * Derives numbers, labels and flags from the text rows and nominal values of a configuration.
 * Quantity indexes tie it together: QuantityOfName turns a row name into an index,
 * PreparePresentFlags sets the flag at that index, and RecordLabel uses the same index to pick a
 * column label. Apart from the per-thread cache of looked-up names, nothing is kept between calls.
 */
#include "quenor/core/monitor_config.h"

#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include "common/core/format.h"

namespace quenor {

namespace {

// Indexed by quantity, so the order must follow the quantity indexes; a list one entry short would
// still compile and leave the last label empty.
constexpr std::array<std::string_view, kReadingCount> kRecordLabels = {
    "Ua",  "Ub",  "Uc",  "Uo",   "Ia",  "Ib",  "Ic",  "Io",  "Uab", "Ubc", "Uca", "Pa",  "Pb",
    "Pc",  "P",   "Qa",  "Qb",   "Qc",  "Q",   "Sa",  "Sb",  "Sc",  "S",   "Qfa", "Qfb", "Qfc",
    "F",   "Ufcp", "Icp", "Ucp", "PFa", "PFb", "PFc", "PF",  "DPFa", "DPFb", "DPFc", "DPF"};

// What a 3-wire network lacks: the per-phase voltages, powers and power
// factors, Uo, Io and the average phase voltage.
constexpr int kThreeWireAbsent[] = {kQUa,  kQUb,  kQUc,  kQUo,  kQIo,  kQPa,  kQPb,     kQPc,  kQQa,  kQQb,  kQQc,   kQSa,
                                    kQSb,  kQSc,  kQQfa, kQQfb, kQQfc, kQUphAvg, kQPFa, kQPFb, kQPFc, kQDPFa, kQDPFb, kQDPFc};

}  // namespace

int QuantityOfName(std::string_view name) {
  // Every answer is decoded row by row by these names: each thread keeps
  // what it has looked up (a table holds a few dozen names).
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  // The transparent hash and equality let find take the string_view as it is; a std::string is
  // built only to store a new name. Names that match no quantity are stored too, so they are not
  // searched again.
  thread_local std::unordered_map<std::string, int, Hash, std::equal_to<>> known;
  if (const auto it = known.find(name); it != known.end()) return it->second;
  if (known.size() >= 1024) known.clear();
  const int q = vqd::FindQuantityKey(name, true);
  known.emplace(name, q);
  return q;
}

std::string_view RecordLabel(int quantity) {
  if (quantity < 0 || quantity >= kReadingCount) return {};
  return kRecordLabels[static_cast<size_t>(quantity)];
}

uint32_t RowAddress(const MonitorRow& row) { return static_cast<uint32_t>(vqd::ParseLeadingHex(row.address)); }

uint8_t RowSize(const MonitorRow& row) { return static_cast<uint8_t>(vqd::ParseLeadingInt(row.size) & 0xFF); }

ScaleFactors ScaleFactorsFor(double nominalVoltage, double nominalCurrent) {
  const double root3 = std::sqrt(3.0);
  const double phasePower = nominalVoltage * nominalCurrent / root3 / 5000;
  return {nominalVoltage / root3 / 5000, nominalVoltage / 5000, nominalCurrent / 5000, phasePower, 3 * phasePower};
}

// ScaleFactorsFor(100, 5) gives these values unrounded, so the two arrays do not compare equal.
ScaleFactors DefaultScaleFactors() { return {0.011547, 0.02, 0.001, 0.057735, 0.173205}; }

PresentFlags AllPresent() {
  PresentFlags flags;
  flags.fill(1);
  return flags;
}

void PreparePresentFlags(const RowTable& rows, uint8_t wiring, PresentFlags& flags) {
  for (size_t i = 0; i < QuantityKeys.size(); ++i) flags[i] = 0;
  for (const MonitorRow& row : rows) {
    const int q = QuantityOfName(row.name);
    if (q >= 0) flags[static_cast<size_t>(q)] = 1;
  }
  // Has to follow the loop over the rows: a row naming Ua has set its flag there, and a 3-wire
  // network must still end without it.
  if (wiring == kWiringThreeWire) {
    for (int q : kThreeWireAbsent) flags[static_cast<size_t>(q)] = 0;
  }
}

bool IsTimeRowName(std::string_view name) {
  for (std::string_view key : {"Время (tms)", "Время (thm)", "Время (tmd)", "Время (ty)"}) {
    if (name.find(key) != std::string_view::npos) return true;
  }
  return false;
}

bool MonitorConfig::HasDeviceTime() const {
  for (const MonitorRow& row : rows) {
    if (row.name.find("Время (tms)") != std::string::npos) return true;
  }
  return false;
}

}  // namespace quenor
