// The measured-quantity keys of the transducer in their fixed order (the
// order of the transducer's registers, which the configurator and the
// monitor list) and the lookup of a register name's key: register names end
// with the key in parentheses, as in "(Ua)".
#pragma once

#include <array>
#include <string_view>

namespace vqd {

// The keys in index order. The eight power-factor keys carry their
// opening parenthesis, so "(PF" is not found inside a name holding "(DPF".
inline constexpr std::array<std::string_view, 41> QuantityKeys = {
    "Ua",   "Ub",    "Uc",    "Uo",   "Ia",    "Ib",    "Ic",    "Io",    "Uab",   "Ubc",  "Uca",
    "Pa",   "Pb",    "Pc",    "P",    "Qa",    "Qb",    "Qc",    "Q",     "Sa",    "Sb",   "Sc",
    "S",    "Qfa",   "Qfb",   "Qfc",  "f",     "Uф.cp", "Icp",   "Ucp",   "(PFa",  "(PFb", "(PFc",
    "(PF",  "(DPFa", "(DPFb", "(DPFc", "(DPF", "tms",   "thm",   "ty"};

// Positions in QuantityKeys.
enum QuantityIndexValue : int {
  kQUa = 0, kQUb = 1, kQUc = 2, kQUo = 3,
  kQIa = 4, kQIb = 5, kQIc = 6, kQIo = 7,
  kQUab = 8, kQUbc = 9, kQUca = 10,
  kQPa = 11, kQPb = 12, kQPc = 13, kQP = 14,
  kQQa = 15, kQQb = 16, kQQc = 17, kQQ = 18,
  kQSa = 19, kQSb = 20, kQSc = 21, kQS = 22,
  kQQfa = 23, kQQfb = 24, kQQfc = 25,
  kQf = 26, kQUphAvg = 27, kQIcp = 28, kQUcp = 29,
  kQPFa = 30, kQPFb = 31, kQPFc = 32, kQPF = 33,
  kQDPFa = 34, kQDPFb = 35, kQDPFc = 36, kQDPF = 37,
  kQtms = 38, kQthm = 39, kQty = 40,
  // The last key ("ty"), and also what a name without any key gets.
  kQNone = 40,
};

// How many quantities have a reading: they come first, and the keys after
// them are the device time.
inline constexpr int kReadingCount = 38;

// The first key of QuantityKeys, in index order, whose first occurrence in
// name is immediately followed by ")"; -1 when no key qualifies. With
// keyOpensParenthesis the occurrence must also stand right after "(" (the
// power-factor keys carry it themselves), so that a name ending in "(Qf)"
// is not taken for the key "f".
int FindQuantityKey(std::string_view name, bool keyOpensParenthesis);

// Quantity index of a register name as the configurator classifies it:
// FindQuantityKey without the parenthesis test; kQNone when no key qualifies.
int QuantityIndex(std::string_view name);

}  // namespace vqd
