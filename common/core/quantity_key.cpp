/*
 * Searches a caller's key table in order and returns the first match, so the table's order decides
 * between keys that both qualify.
 */
#include "common/core/quantity_key.h"

namespace vqd {

int FindNameKey(std::string_view name, std::span<const std::string_view> keys, bool keyOpensParenthesis) {
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::string_view key = keys[k];
    const size_t pos = name.find(key);
    // Later occurrences are not tried: in "P (P)" the key "P" is found at 0, before a space, and
    // fails.
    if (pos == std::string_view::npos) continue;
    const size_t after = pos + key.size();
    if (after >= name.size() || name[after] != ')') continue;
    if (keyOpensParenthesis && key.front() != '(' && (pos == 0 || name[pos - 1] != '(')) continue;
    return static_cast<int>(k);
  }
  return -1;
}

}  // namespace vqd
