// Small helpers shared by the register model tests: a built register map
// and the texts of its list and templates.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mirtal/core/register_tables.h"

namespace mirtal {

// Readable failure output for template rows.
inline void PrintTo(const RegisterRow& r, std::ostream* os) {
  *os << "{\"" << r.name << "\", \"" << r.address << "\", \"" << r.size << "\", \"" << r.coefficient << "\"}";
}

}  // namespace mirtal

namespace mirtal::test {

inline RegisterModel BuiltModel(unsigned model, bool mapped = false) {
  RegisterModel regs;
  std::string fileName;
  EXPECT_TRUE(BuildRegisterTable(regs, model, mapped, fileName)) << "model " << model;
  return regs;
}

// The quantity key of a name: the text inside its last parentheses.
inline std::string KeyOf(const std::string& name) {
  const size_t open = name.rfind('(');
  const size_t close = name.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return name.substr(open + 1, close - open - 1);
}

inline std::vector<std::string> ListKeys(const RegisterModel& regs) {
  std::vector<std::string> keys;
  for (const ListRow& r : regs.list) keys.push_back(KeyOf(r.name()));
  return keys;
}

inline std::vector<std::string> ColumnTexts(const RegisterModel& regs, int column) {
  std::vector<std::string> texts;
  for (const ListRow& r : regs.list) texts.push_back(r.columns[static_cast<size_t>(column)]);
  return texts;
}

}  // namespace mirtal::test
