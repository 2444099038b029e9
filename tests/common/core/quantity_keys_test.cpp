/*
 * Pins the order of the 41 quantity keys and how QuantityIndex finds one of them in a register's
 * descriptive name. A key's position is its index, which the kQ constants name, and the position
 * of the last key, "ty", is also the answer for a name that matches nothing.
 */
#include "common/core/quantity_keys.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vqd {
namespace {

TEST(QuantityKeys, TheTransducerOrder) {
  // "Uф.cp" holds a Cyrillic ef between Latin letters.
  const std::vector<std::string_view> expected = {
      "Ua",  "Ub",    "Uc",    "Uo",    "Ia",   "Ib",  "Ic",  "Io",  "Uab",  "Ubc",  "Uca",
      "Pa",  "Pb",    "Pc",    "P",     "Qa",   "Qb",  "Qc",  "Q",   "Sa",   "Sb",   "Sc",
      "S",   "Qfa",   "Qfb",   "Qfc",   "f",    "Uф.cp", "Icp", "Ucp", "(PFa", "(PFb", "(PFc",
      "(PF", "(DPFa", "(DPFb", "(DPFc", "(DPF", "tms", "thm", "ty"};
  // Comparing whole vectors catches a missing or extra key as well as a swapped one.
  EXPECT_EQ(std::vector<std::string_view>(QuantityKeys.begin(), QuantityKeys.end()), expected);
  EXPECT_EQ(QuantityKeys[kQUphAvg], "Uф.cp");
  EXPECT_EQ(QuantityKeys[kQPFa], "(PFa");
  EXPECT_EQ(QuantityKeys[kQNone], "ty");
}

TEST(QuantityKeys, IndexOfRegisterNames) {
  struct Case {
    const char* name;
    int q;
  };
  // The keys that begin with "(" keep the power factors apart: "PFa)" also ends "(DPFa)", but
  // "(PFa)" does not occur in it, so that name gives 34 and not 30. A result of 40 cannot tell
  // "(ty)" from no match.
  const Case cases[] = {
      {"Напряжение фазы A (Ua)", 0},
      {"Напряжение нулевой последовательности (Uo)", 3},
      {"Междуфазное напряжение (Uab)", 8},
      {"Активная мощность трехфазной системы (P)", 14},
      {"Реактивная мощность фазы A (Qfa)", 23},
      {"Частота (f)", 26},
      {"Среднее значение фазных напряжений (Uф.cp)", 27},
      {"Среднее значение силы фазных токов (Icp)", 28},
      {"Среднее значение междуфазных напряжений (Ucp)", 29},
      {"Коэффициент мощности фазы A (PFa)", 30},
      {"Коэффициент мощности общий (PF)", 33},
      {"Коэффициент мощности фазы A (DPFa)", 34},
      {"Коэффициент мощности общий (DPF)", 37},
      {"Время (tms)", 38},
      {"Время (ty)", 40},
      // "f" is the first key followed by ")" here.
      {"Реактивная мощность трехфазной системы (Qf)", 26},
      {"Полная мощность фазы A (S'a)", 40},
      {"Сброс накопленной энергии (Wrst)", 40},
      {"", 40},
  };
  for (const Case& c : cases) EXPECT_EQ(QuantityIndex(c.name), c.q) << c.name;
}

}  // namespace
}  // namespace vqd
