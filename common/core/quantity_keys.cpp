/*
 * Maps a register name to its place in the fixed key table; QuantityIndex turns a miss into the
 * last index, so its result always fits the table.
 */
#include "common/core/quantity_keys.h"

namespace vqd {

int FindQuantityKey(std::string_view name, bool keyOpensParenthesis) {
  for (size_t k = 0; k < QuantityKeys.size(); ++k) {
    const std::string_view key = QuantityKeys[k];
    const size_t pos = name.find(key);
    if (pos == std::string_view::npos) continue;
    const size_t after = pos + key.size();
    if (after >= name.size() || name[after] != ')') continue;
    if (keyOpensParenthesis && key.front() != '(' && (pos == 0 || name[pos - 1] != '(')) continue;
    return static_cast<int>(k);
  }
  return -1;
}

int QuantityIndex(std::string_view name) {
  // Without the parenthesis test "(Qf)" gives 26, the key "f".
  const int k = FindQuantityKey(name, false);
  return k < 0 ? kQNone : k;
}

}  // namespace vqd
